/*
 * Gives keyword texts the small integer indices that serve as bit positions in a ShaderKeywordSet.
 * Create builds the table on demand and enters the built-in texts first, so their indices are
 * fixed; FreeShaderKeywords drops it. Both steps raise the generation, which makes holders of
 * cached indices look them up again.
 */
#include "External/glimmer/Library/ShaderKeywords.h"

#include <bit>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// Looked up by the caller's text as it stands: no string is built to find a
// registered keyword.
typedef std::map<std::string, int, std::less<>> KeywordMap;

std::unique_ptr<KeywordMap> gKeywords;
ShaderKeywordSet gGlobalKeywords;

// The position is the index, so "LIGHTMAP_ON" is 13; reordering the list renumbers the keywords.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",           "DIRECTIONAL",      "DIRECTIONAL_COOKIE",    "POINT",
    "POINT_COOKIE",   "SHADOWS_OFF",      "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
    "SHADOWS_CUBE",   "SHADOWS_SOFT",     "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "LIGHTMAP_OFF",   "LIGHTMAP_ON",      "DIRLIGHTMAP_OFF",       "DIRLIGHTMAP_ON",
    "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON",
};

int Register(KeywordMap& keywords, std::string_view text)
{
    KeywordMap::iterator found = keywords.find(text);
    if (found != keywords.end())
        return found->second;
    // The size before insertion becomes the new index, which keeps the indices dense from 0.
    const int count = int(keywords.size());
    if (count >= kMaxShaderKeywords)
        return count;
    keywords.emplace(text, count);
    return count;
}
} // namespace

int ShaderKeyword::Create(const char* text)
{
    if (gKeywords == nullptr)
    {
        gKeywords = std::make_unique<KeywordMap>();
        // The first table has generation 1; freeing it gives 2 and rebuilding gives 3, so an index
        // cached under 1 is not reused.
        ++s_Generation;
        for (const char* builtin : kBuiltinKeywords)
            Register(*gKeywords, builtin);
    }
    return Register(*gKeywords, text != nullptr ? std::string_view(text) : std::string_view());
}

int ShaderKeyword::GetCount()
{
    return gKeywords != nullptr ? int(gKeywords->size()) : 0;
}

void FreeShaderKeywords()
{
    if (gKeywords != nullptr)
        ++ShaderKeyword::s_Generation;
    gKeywords.reset();
}

int ShaderKeywordSet::Count() const
{
    return std::popcount(m_Bits[0]) + std::popcount(m_Bits[1]);
}

ShaderKeywordSet& GetGlobalShaderKeywords()
{
    return gGlobalKeywords;
}
