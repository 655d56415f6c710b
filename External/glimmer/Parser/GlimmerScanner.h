#pragma once

#include <cstddef>
#include <memory>
#include <string>

class ShaderErrors;

namespace Glimmer
{
struct ScanState;

// The scanner modes: which keywords are read after the words that switch
// modes (ZTest, ColorMask, SetTexture, Fog, ColorMaterial, TexGen, Bind).
enum ScannerMode
{
    kScanNormal = 0,
    kScanCompare = 1,
    kScanColorMask = 2,
    kScanTextureStage = 3,
    kScanFog = 4,
    kScanColorMaterial = 5,
    kScanTexGen = 6,
    kScanBindTarget = 7,
};

// The scanner of a parse run alone over a text, token by token: for tests
// and measurements. Directive messages and scanner errors go to errors. Not
// while a parse runs.
class TokenScanner
{
public:
    TokenScanner(const char* text, size_t length, ShaderErrors& errors);
    ~TokenScanner();
    TokenScanner(const TokenScanner&) = delete;
    TokenScanner& operator=(const TokenScanner&) = delete;

    // Reads the next token and returns its kind: 0 at the end of input (and
    // after a scanner error), a character below 256, else a grammar token.
    int Next();
    // The last token with its value: "Pass", "NUMBER:-0.5", "STRING:a b",
    // "COMPARE_FUNC:4", "'{'", "end".
    std::string Describe() const;
    int GetLine() const;
    ScannerMode GetMode() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};
} // namespace Glimmer
