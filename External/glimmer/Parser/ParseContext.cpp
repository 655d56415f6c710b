/*
 * Carries out the work on the shared parse context: stacking render states, storing finished
 * programs, checking channel bindings and filtering sub-programs by device, with small text and
 * number conversions beside it. A pushed state starts as a copy of the one below and so inherits
 * its settings; a pop hands it to the caller. Problems found here go to the shared error list and
 * the method returns normally, so an error alone does not stop the parse.
 */
#include "External/glimmer/Parser/ParseContext.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Format.h"

#include <climits>
#include <cstring>

namespace Glimmer
{
ParserState& ParseContext::PushCopy()
{
    // Top needs a non-empty stack; the copy is complete before push_back can move the stack's
    // storage.
    states.push_back(std::make_unique<ParserState>(Top()));
    return Top();
}

std::unique_ptr<ParserState> ParseContext::PopState()
{
    std::unique_ptr<ParserState> top = std::move(states.back());
    states.pop_back();
    return top;
}

void ParseContext::AddError(const std::string& message)
{
    errors->Add(message, scan.line);
}

void ParseContext::StoreProgram(const std::string& type, ParserProgram* program)
{
    // Owned from the first line, so a program of another type is freed on the early return.
    std::unique_ptr<ParserProgram> owned(program);
    int slot = 0;
    if (type == "vp")
        slot = 1;
    else if (type == "fp")
        slot = 2;
    if (slot == 0)
    {
        AddError("Shader program had errors");
        return;
    }
    // A duplicate is reported but still replaces the earlier program, which is freed.
    if (programSlots[slot] != nullptr)
        AddError(Format("Shader program of type '%s' already exists", type.c_str()));
    programSlots[slot] = std::move(owned);
}

namespace
{
// Attribute slots take any source; the fixed targets only their own kind.
bool IsValidChannelPair(int source, int target)
{
    if (target >= kVertexCompAttrib0 && target < kVertexCompCount)
        return true;
    switch (source)
    {
    case kShaderChannelVertex:
        return target == kVertexCompVertex;
    case kShaderChannelNormal:
        return target == kVertexCompNormal;
    case kShaderChannelColor:
        return target == kVertexCompColor;
    case kShaderChannelTexCoord0:
    case kShaderChannelTexCoord1:
    case kShaderChannelTangent:
        return target >= kVertexCompTexCoord && target <= kVertexCompTexCoord7;
    default:
        return false;
    }
}
} // namespace

void ParseContext::BindChecked(ChannelBinding& channels, const std::string& sourceName, int target)
{
    const ShaderChannel source = GetShaderChannelFromName(sourceName.c_str());
    if (!IsValidChannelPair(source, target))
    {
        errors->Add(Format("Invalid channel binding (%d to %d)", int(source), target), 0);
        return;
    }
    channels.Bind(source, VertexComponent(target));
}

bool ParseContext::SkipsSubProgram(const std::string& api) const
{
    const char* pattern = nullptr;
    switch (apiCode)
    {
    case 0:
        pattern = "opengl";
        break;
    case 1:
        pattern = "d3d9";
        break;
    case 2:
        pattern = "d3d11";
        break;
    case 3:
        pattern = "ps3";
        break;
    case 5:
        return true;
    case 6:
        pattern = "xbox360";
        break;
    case 8:
        // The trailing space keeps this from matching inside "glesdesktop ".
        pattern = "gles ";
        break;
    case 9:
        pattern = "flash";
        break;
    case 10:
        pattern = "glesdesktop ";
        break;
    // Codes not listed, such as 7, keep every sub-program, while 5 skips them all.
    default:
        return false;
    }
    return std::strstr(api.c_str(), pattern) == nullptr;
}

void MergeTags(ParserTagMap& target, const ParserTagMap& list)
{
    for (const ParserTagMap::value_type& tag : list)
        target.emplace(tag.first, tag.second);
}

std::string ToUpperASCII(const std::string& text)
{
    std::string upper(text);
    for (char& character : upper)
        if (character >= 'a' && character <= 'z')
            character = char(character - 'a' + 'A');
    return upper;
}

int PropertyID(const std::string& name)
{
    return FastPropertyName(name.c_str()).index;
}

int SaturatingInt(float value)
{
    // INT_MAX has no exact float, so the bound is 2 to the power 31; casting a float beyond the
    // int range is undefined.
    if (value >= 2147483648.0F)
        return INT_MAX;
    if (value <= -2147483648.0F)
        return INT_MIN;
    // NaN fails both comparisons above and becomes 0 here; 2.7 and -2.7 reach the cast and give 2
    // and -2.
    if (value != value)
        return 0;
    return int(value);
}
} // namespace Glimmer
