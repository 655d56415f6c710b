/*
 * Splits a combined program text into vertex and fragment texts and patches such a pair for fog,
 * purely by searching and inserting. Splitting cuts out one conditional block at a time and puts
 * what is left in front of each block. Patching computes a fog factor in the vertex text, passes
 * it on in a varying and uses it in the fragment text to blend the colour. Offsets into a text go
 * stale with each insertion, so the order of searches and edits matters.
 */
#include "Runtime/GfxDevice/opengles20/GlslTextGLES20.h"

#include <cstring>

namespace
{
const char kEndif[] = "#endif";
const size_t kEndifLength = sizeof kEndif - 1;

// Past the line ends (carriage returns and line feeds) that start at pos.
size_t SkipLineEnds(const std::string& text, size_t pos)
{
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    return pos;
}

// Just behind the ";" at or after pos and the line ends following it; npos
// when there is no ";" or nothing follows.
size_t EndOfStatement(const std::string& text, size_t pos)
{
    const size_t semicolon = text.find(';', pos);
    if (semicolon == std::string::npos)
        return std::string::npos;
    const size_t end = SkipLineEnds(text, semicolon + 1);
    return end < text.size() ? end : std::string::npos;
}

// Resuming behind the inserted text keeps a replacement from being searched again. from must not
// be empty, or the loop would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// A factor of 1 keeps the shader's colour and 0 gives pure fog colour. In mode 3, a product of 2
// is squared to 4 and gives exp2(-4) = 0.0625. Null marks an unknown mode.
const char* FogLines(int fogMode)
{
    switch (fogMode)
    {
    case 1:
        return "  _orvex_FogVar = clamp (_orvex_FogParams.z * gl_Position.z + _orvex_FogParams.w, 0.0, 1.0);\n";
    case 2:
        return "  float _patchFog = _orvex_FogParams.y * gl_Position.z;\n"
               "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
    case 3:
        return "  float _patchFog = _orvex_FogParams.x * gl_Position.z;\n"
               "  _patchFog = _patchFog * _patchFog;\n"
               "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
    default:
        return nullptr;
    }
}
} // namespace

std::string ExtractPreprocessorBlock(const std::string& name, const std::string& text, std::string& remainder)
{
    // Set first so that both early returns hand back the whole text.
    remainder = text;
    const std::string directive = "#ifdef " + name;
    const size_t start = text.find(directive);
    if (start == std::string::npos)
        return std::string();
    const size_t blockStart = start + directive.size();
    // The directive itself counts as level 1. A nested "#if" raises it to 2, the next "#endif"
    // lowers it to 1, and the one after that reaches 0 and closes the block.
    int level = 1;
    size_t scan = blockStart;
    for (;;)
    {
        const size_t endif = text.find(kEndif, scan);
        if (endif == std::string::npos)
            return std::string();
        // This also matches "#ifdef" and "#ifndef", but not "#endif", which does not contain
        // "#if".
        const size_t opening = text.find("#if", scan);
        if (opening != std::string::npos && opening < endif)
        {
            ++level;
            scan = opening + 3;
            continue;
        }
        if (--level > 0)
        {
            scan = endif + kEndifLength;
            continue;
        }
        // The character before "#endif" (the line end of the last line) is
        // not part of the block; a block with nothing at all before its
        // "#endif" is empty.
        const size_t length = endif - blockStart;
        std::string block = length > 0 ? text.substr(blockStart, length - 1) : std::string();
        remainder = text.substr(0, start) + text.substr(endif + kEndifLength);
        return block;
    }
}

void SplitGlslProgramText(const std::string& text, std::string& outVertex, std::string& outFragment)
{
    std::string withoutVertex;
    const std::string vertexBlock = ExtractPreprocessorBlock("VERTEX", text, withoutVertex);
    std::string common;
    // Searches the text left by the first extraction, so common ends up without either block.
    const std::string fragmentBlock = ExtractPreprocessorBlock("FRAGMENT", withoutVertex, common);
    outVertex = common + vertexBlock;
    outFragment = common + fragmentBlock;
}

bool PatchGlslForFog(std::string& vertexText, std::string& fragmentText, int fogMode)
{
    const char* fogLines = FogLines(fogMode);
    if (fogLines == nullptr)
        return false;
    // Both declarations go in before any position is looked up, so the offsets found below already
    // include them.
    vertexText.insert(0, "uniform highp vec4 _orvex_FogParams;\nvarying lowp float _orvex_FogVar;\n");
    fragmentText.insert(0, "uniform lowp vec4 _orvex_FogColor;\nvarying lowp float _orvex_FogVar;\n");

    const size_t position = vertexText.find("gl_Position");
    if (position == std::string::npos)
        return false;
    // The first mention of gl_Position is taken as its write. The fog lines read gl_Position.z, so
    // they must follow that statement.
    const size_t afterPosition = EndOfStatement(vertexText, position);
    if (afterPosition == std::string::npos)
        return false;
    vertexText.insert(afterPosition, fogLines);

    std::string colorName = "gl_FragData[0]";
    size_t write = fragmentText.find(colorName);
    if (write == std::string::npos)
    {
        colorName = "gl_FragColor";
        write = fragmentText.find(colorName);
        if (write == std::string::npos)
            return false;
    }
    const std::string patchName = "_patchFragColor";
    // write stays valid because it marks the first match and nothing before it changes. Statement
    // ends must be searched afterwards, as the new name differs in length.
    ReplaceAll(fragmentText, colorName, patchName);

    size_t statementEnd = EndOfStatement(fragmentText, write);
    if (statementEnd == std::string::npos)
        return false;
    // The start of the statement that first writes the colour: just behind
    // the nearest ";" or "{" before it, past blanks and line ends. The
    // declarations inserted above always hold a ";" before any write.
    const size_t previous = fragmentText.find_last_of(";{", write);
    size_t statementStart = previous == std::string::npos ? 0 : previous + 1;
    while (statementStart < write && (fragmentText[statementStart] == ' ' ||
                                      (fragmentText[statementStart] >= 9 && fragmentText[statementStart] <= 13)))
        ++statementStart;
    const char kDeclaration[] = "lowp vec4 _patchFragColor;\n";
    fragmentText.insert(statementStart, kDeclaration);
    // The declaration went in before the statement's end, so the end moves by its 27 characters:
    // 100 becomes 127.
    statementEnd += sizeof kDeclaration - 1;
    // Only here is the real output name written again, after ReplaceAll has run, so it is not
    // renamed.
    fragmentText.insert(statementEnd,
                        "  _patchFragColor.rgb = mix (_orvex_FogColor.rgb, _patchFragColor.rgb, _orvex_FogVar); " +
                            colorName + " = _patchFragColor;\n");
    return true;
}
