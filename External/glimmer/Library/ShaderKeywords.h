#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// Shader keywords ("SPOT", "LIGHTMAP_ON") name the bits of a 64-bit keyword
// set; GPU program variants are chosen against the process-wide set. Main
// thread only.

enum
{
    kMaxShaderKeywords = 64,
    kBuiltinShaderKeywordCount = 19,
};

// A keyword is an index 0 to 63; 64 names no bit (the keyword table is full).
struct ShaderKeyword
{
    // The index of text, registering it when new. The first call fills the
    // table with the 19 built-in keywords ("SPOT" 0 ... "HDR_LIGHT_PREPASS_ON"
    // 18); new keywords take 19 to 63 in order of first use, and once 64 exist
    // every new keyword gets 64 and nothing is inserted.
    static int Create(const char* text);
    // The number of registered keywords (0 before the first Create).
    static int GetCount();
    // Changes whenever the table is made or freed: a number read under one
    // generation names the same keyword while the generation lasts.
    static UInt32 GetGeneration() { return s_Generation; }

private:
    friend void FreeShaderKeywords();
    static inline UInt32 s_Generation = 0;
};
// Frees the table (shutdown); the next ShaderKeyword::Create starts afresh.
void FreeShaderKeywords();

// A fixed keyword's number for code that sets it often: looked up by name on
// first use and again only after the table changed generation.
class CachedShaderKeyword
{
public:
    explicit constexpr CachedShaderKeyword(const char* text) : m_Text(text) {}
    int Get()
    {
        const UInt32 generation = ShaderKeyword::GetGeneration();
        if (m_Generation != generation || generation == 0)
        {
            m_Keyword = ShaderKeyword::Create(m_Text);
            m_Generation = ShaderKeyword::GetGeneration();
        }
        return m_Keyword;
    }

private:
    const char* m_Text;
    int m_Keyword = 0;
    // 0: not looked up (the table has generation 0 before it is first made).
    UInt32 m_Generation = 0;
};

// Bits 0 to 31 in the first word. Indices of 64 and above change no set and
// test false.
class ShaderKeywordSet
{
public:
    void Enable(int keyword)
    {
        if (unsigned(keyword) < kMaxShaderKeywords)
            m_Bits[keyword >> 5] |= 1u << (keyword & 31);
    }
    void Disable(int keyword)
    {
        if (unsigned(keyword) < kMaxShaderKeywords)
            m_Bits[keyword >> 5] &= ~(1u << (keyword & 31));
    }
    bool IsEnabled(int keyword) const
    {
        return unsigned(keyword) < kMaxShaderKeywords && (m_Bits[keyword >> 5] & (1u << (keyword & 31))) != 0;
    }
    void Reset() { m_Bits[0] = m_Bits[1] = 0; }
    // The number of enabled keywords.
    int Count() const;

    UInt64 GetMask() const { return UInt64(m_Bits[0]) | (UInt64(m_Bits[1]) << 32); }
    void SetMask(UInt64 mask)
    {
        m_Bits[0] = UInt32(mask);
        m_Bits[1] = UInt32(mask >> 32);
    }

    bool operator==(const ShaderKeywordSet& other) const
    {
        return m_Bits[0] == other.m_Bits[0] && m_Bits[1] == other.m_Bits[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

private:
    UInt32 m_Bits[2] = {0, 0};
};

// The global keyword set the render code enables keywords in before drawing.
ShaderKeywordSet& GetGlobalShaderKeywords();
