/*
 * Drives the parser's scanner without the grammar. The constructor starts a scan, each Next
 * replaces the held token, and Describe reads that token until the following Next.
 */
#include "External/glimmer/Parser/GlimmerScanner.h"

#include "GlimmerGrammar.hpp"

#include <climits>

namespace Glimmer
{
struct TokenScanner::State
{
    ScanState scan;
    GLIMMERSTYPE value = {};
    int kind = 0;
};

TokenScanner::TokenScanner(const char* text, size_t length, ShaderErrors& errors) : m_State(std::make_unique<State>())
{
    m_State->scan.errors = &errors;
    // Null or overlong text is scanned as empty, so the first Next returns 0.
    const bool readable = text != nullptr && length <= size_t(INT_MAX - 2);
    StartScan(m_State->scan, readable ? text : "", readable ? int(length) : 0);
}

TokenScanner::~TokenScanner()
{
    FreeTokenValue(m_State->kind, m_State->value);
    EndScan(m_State->scan);
}

int TokenScanner::Next()
{
    // The old kind tells how to free the old value, so this must come before both are overwritten.
    FreeTokenValue(m_State->kind, m_State->value);
    m_State->kind = NextToken(m_State->scan, &m_State->value);
    return m_State->kind;
}

std::string TokenScanner::Describe() const
{
    return DescribeToken(m_State->kind, m_State->value);
}

int TokenScanner::GetLine() const
{
    return m_State->scan.line;
}

ScannerMode TokenScanner::GetMode() const
{
    return ScannerMode(GetScanMode(m_State->scan));
}
} // namespace Glimmer
