/*
 * Runs one parse from start to end: it sets up a context with a base state, starts the scanner,
 * calls the grammar and hands over the finished tree. Scanner and grammar share that context,
 * which lives only as long as the call. The current shader name sits apart in a process-wide
 * string, so it outlives the parse.
 */
#include "External/glimmer/Parser/GlimmerParser.h"

#include "GlimmerGrammar.hpp"

#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>

namespace Glimmer
{
namespace
{
std::string gCurrentShaderName;
bool gParsing = false;
} // namespace

std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int apiCode, ShaderErrors& errors)
{
    Assert(!gParsing);
    gParsing = true;

    ParseContext context;
    context.apiCode = apiCode;
    context.states.push_back(std::make_unique<ParserState>());
    context.errors = &errors;
    context.scan.errors = &errors;
    SetCurrentShaderName(std::string());

    context.shader = std::make_unique<ParserShader>();
    // Preset to failure, so a text too long to scan gives null just as a non-zero grammar result
    // does.
    int result = 2;
    // The scanner counts its copy of the text in int, two NUL bytes included.
    if (length <= size_t(INT_MAX - 2))
    {
        StartScan(context.scan, text != nullptr ? text : "", text != nullptr ? int(length) : 0);
        result = glimmerparse(context);
        EndScan(context.scan);
    }
    else
    {
        context.AddError("Parse error: memory exhausted");
    }

    while (!context.states.empty())
        context.states.pop_back();
    gParsing = false;
    if (result != 0)
        return nullptr;
    return std::move(context.shader);
}

const std::string& GetCurrentShaderName()
{
    return gCurrentShaderName;
}

void SetCurrentShaderName(const std::string& name)
{
    gCurrentShaderName = name;
}
} // namespace Glimmer
