// libFuzzer target: arbitrary bytes as a Glimmer shader text, parsed for the
// API codes 4, 7 and 8, every parsed form walked by the printer, and the
// scanner run alone over the same bytes. Built with -DORVEX_FUZZ=ON and clang.
//
//   FuzzGlimmerParse -dict=glimmer.dict -max_len=16384 corpus/ Seeds/

#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "External/glimmer/Parser/GlimmerScanner.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Tests/Glimmer/ParsedShaderPrinter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (int apiCode : {4, 7, 8})
    {
        ShaderErrors errors;
        const std::unique_ptr<Glimmer::ParserShader> shader = Glimmer::ParseShaderText(text, size, apiCode, errors);
        if (shader != nullptr)
            PrintParsedShader(*shader);
        else if (!errors.HasErrors())
            __builtin_trap(); // a failed parse always says why
    }
    ShaderErrors errors;
    Glimmer::TokenScanner scanner(text, size, errors);
    while (scanner.Next() != 0)
        scanner.Describe();

    // Every input starts with empty name, tag and keyword tables, so that an
    // input does the same alone as in a run (the keyword table fills at 64).
    // Leaks show in the check at the end of the run: the engine allocator's
    // block set grows lazily, so libFuzzer turns its check after each input off.
    FreeShaderTags();
    FreeShaderKeywords();
    FreePropertyNames();
    return 0;
}
