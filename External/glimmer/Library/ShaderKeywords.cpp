#include "External/glimmer/Library/ShaderKeywords.h"

#include <bit>
#include <map>
#include <memory>
#include <string>

namespace
{
typedef std::map<std::string, int> KeywordMap;

std::unique_ptr<KeywordMap> gKeywords;
ShaderKeywordSet gGlobalKeywords;

const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",           "DIRECTIONAL",      "DIRECTIONAL_COOKIE",    "POINT",
    "POINT_COOKIE",   "SHADOWS_OFF",      "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
    "SHADOWS_CUBE",   "SHADOWS_SOFT",     "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "LIGHTMAP_OFF",   "LIGHTMAP_ON",      "DIRLIGHTMAP_OFF",       "DIRLIGHTMAP_ON",
    "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON",
};

int Register(KeywordMap& keywords, const char* text)
{
    KeywordMap::iterator found = keywords.find(text);
    if (found != keywords.end())
        return found->second;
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
        for (const char* builtin : kBuiltinKeywords)
            Register(*gKeywords, builtin);
    }
    return Register(*gKeywords, text != nullptr ? text : "");
}

int ShaderKeyword::GetCount()
{
    return gKeywords != nullptr ? int(gKeywords->size()) : 0;
}

void FreeShaderKeywords()
{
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
