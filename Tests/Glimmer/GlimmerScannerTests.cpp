/*
 * Checks how shader text is cut into tokens, which mode the scanner ends in, how lines are counted
 * and which messages are reported. ScanAll does the work for the tables: it pulls tokens until
 * Next returns 0, prints them with Describe and returns that text with the final line, mode and
 * messages. The tests compare these with expected strings. A table row gets a new scanner, so mode
 * and line never carry over from one row to the next.
 */
#include "External/glimmer/Parser/GlimmerScanner.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using Glimmer::kScanBindTarget;
using Glimmer::kScanColorMask;
using Glimmer::kScanColorMaterial;
using Glimmer::kScanCompare;
using Glimmer::kScanNormal;
using Glimmer::kScanTexGen;
using Glimmer::kScanTextureStage;
using Glimmer::ScannerMode;
using Glimmer::TokenScanner;

namespace
{
struct Scanned
{
    // Describe results joined by single blanks, such as "ZTest COMPARE_FUNC:4". Empty when the
    // first Next already returns 0.
    std::string tokens;
    int line = 0;
    ScannerMode mode = kScanNormal;
    // "line:W|E:text" of each message.
    std::string messages;
};

// Joins the messages with " | " in the order GetErrors yields them. The message text is passed as
// an argument for "%s", so percent signs inside it, as in the "%s%n" row, are printed unchanged.
std::string PrintMessages(const ShaderErrors& errors)
{
    std::string text;
    for (const ShaderErrors::Error& error : errors.GetErrors())
        text += Format("%s%d:%s:%s", text.empty() ? "" : " | ", error.line, error.warning ? "W" : "E",
                       error.message.c_str());
    return text;
}

Scanned ScanAll(const std::string& text)
{
    // Declared outside the block because the scanner reports into it and the messages are read
    // after the scanner is gone.
    ShaderErrors errors;
    Scanned result;
    {
        // The size goes along with the data, so a NUL inside the text does not shorten what the
        // scanner is given.
        TokenScanner scanner(text.data(), text.size(), errors);
        while (scanner.Next() != 0)
            result.tokens += (result.tokens.empty() ? "" : " ") + scanner.Describe();
        // The end stays the end.
        EXPECT_EQ(0, scanner.Next()) << text;
        result.line = scanner.GetLine();
        result.mode = scanner.GetMode();
    }
    result.messages = PrintMessages(errors);
    return result;
}

struct TokenCase
{
    const char* text;
    const char* tokens;
    // Mode left over at the end of the text. It shows whether a word such as ZTest is still
    // waiting for its value.
    ScannerMode mode;
};

class GlimmerScannerTest : public GlimmerTest
{
};

// A word such as ZTest or Bind changes how the next words are read. A fitting value returns the
// scanner to normal, while an unknown word leaves the mode alone: "ZTest Foo" ends in
// kScanCompare, and in "ZTest Foo On Always" the last word still becomes COMPARE_FUNC:8.
// SetTexture or a texture dimension starts the texture stage, which lasts until '}'. There Pass is
// a plain identifier, yet directly after TexGen it is a keyword again.
TEST_F(GlimmerScannerTest, TextGivesTokensWithValuesAndEndMode)
{
    const TokenCase cases[] = {
        {"Pass PASS pass Passes #LINEX #line5", "Pass Pass Pass IDENTIFIER:Passes IDENTIFIER:#LINEX IDENTIFIER:#line5",
         kScanNormal},
        {"SUBSHADER subShader [_Main#1] _x#", "SubShader SubShader BRACKET_NAME:_Main#1 IDENTIFIER:_x#", kScanNormal},
        {"ZTest True", "ZTest COMPARE_FUNC:4", kScanNormal},
        {"ZTest Off", "ZTest Off", kScanNormal},
        {"ZTest Foo", "ZTest IDENTIFIER:Foo", kScanCompare},
        {"ZTest Foo On Always", "ZTest IDENTIFIER:Foo IDENTIFIER:On COMPARE_FUNC:8", kScanNormal},
        {"AlphaTest never Less equal LEqual",
         "AlphaTest COMPARE_FUNC:1 IDENTIFIER:Less IDENTIFIER:equal IDENTIFIER:LEqual", kScanNormal},
        {"ZTest Greater ZTest NotEqual ZTest GEqual ZTest False",
         "ZTest COMPARE_FUNC:5 ZTest COMPARE_FUNC:6 ZTest COMPARE_FUNC:7 ZTest Off", kScanNormal},
        {"ColorMask RGB", "ColorMask COLOR_MASK:14", kScanNormal},
        {"ColorMask 0", "ColorMask COLOR_MASK:0", kScanNormal},
        {"ColorMask A", "ColorMask COLOR_MASK:1", kScanNormal},
        {"ColorMask rgba", "ColorMask COLOR_MASK:15", kScanNormal},
        {"ColorMask Off", "ColorMask Off", kScanNormal},
        {"ColorMask Foo", "ColorMask IDENTIFIER:Foo", kScanColorMask},
        {"ColorMask 0.5 RGBX gb", "ColorMask NUMBER:0.5 IDENTIFIER:RGBX COLOR_MASK:6", kScanNormal},
        {"SetTexture [_T] { Combine Previous  Alpha",
         "SetTexture BRACKET_NAME:_T '{' Combine COMBINER_SOURCE:0 IDENTIFIER:Alpha", kScanTextureStage},
        {"SetTexture Previous Alpha texture alpha Constant Alpha Primary Alpha Texture Constant Primary",
         "SetTexture COMBINER_SOURCE:4 COMBINER_SOURCE:5 COMBINER_SOURCE:6 COMBINER_SOURCE:7 COMBINER_SOURCE:1 "
         "COMBINER_SOURCE:2 COMBINER_SOURCE:3",
         kScanTextureStage},
        {"2DX", "TEXTURE_DIM:2 IDENTIFIER:X", kScanTextureStage},
        {"3D Cube Rect Any }", "TEXTURE_DIM:3 TEXTURE_DIM:4 TEXTURE_DIM:2 TEXTURE_DIM:5 '}'", kScanNormal},
        {"ConstantColor", "BLEND_FACTOR:1", kScanNormal},
        {"SetTexture ConstantColor One Bind Quad Double Lerp Dot3 Dot3rgba LightmapMode Matrix Pass",
         "SetTexture ConstantColor One Bind Quad Double Lerp Dot3 Dot3rgba LightmapMode Matrix IDENTIFIER:Pass",
         kScanTextureStage},
        {"Zero One DstColor SrcColor OneMinusDstColor SrcAlpha OneMinusSrcColor DstAlpha OneMinusDstAlpha "
         "SrcAlphaSaturate OneMinusSrcAlpha OneMinusConstantColor ConstantAlpha OneMinusConstantAlpha",
         "BLEND_FACTOR:0 BLEND_FACTOR:1 BLEND_FACTOR:2 BLEND_FACTOR:3 BLEND_FACTOR:4 BLEND_FACTOR:5 BLEND_FACTOR:6 "
         "BLEND_FACTOR:7 BLEND_FACTOR:8 BLEND_FACTOR:9 BLEND_FACTOR:10 BLEND_FACTOR:0 BLEND_FACTOR:1 BLEND_FACTOR:0",
         kScanNormal},
        {"BlendOp Add Sub RevSub Min Max Front Back On False",
         "BlendOp BLEND_OP_VALUE:0 BLEND_OP_VALUE:1 BLEND_OP_VALUE:2 BLEND_OP_VALUE:3 BLEND_OP_VALUE:4 CULL_MODE:1 "
         "CULL_MODE:2 True Off",
         kScanNormal},
        {"-.5 1. . 12.25 -3", "NUMBER:-0.5 NUMBER:1 '.' NUMBER:12.25 NUMBER:-3", kScanNormal},
        {"Bind Color Color", "Bind CHANNEL:2 Color", kScanNormal},
        {"Bind Pass Vertex", "Bind Pass CHANNEL:1", kScanNormal},
        {"Bind TexCoord8 Color0", "Bind IDENTIFIER:TexCoord8 CHANNEL:2", kScanNormal},
        {"Bind Normal Bind TexCoord Bind texcoord0 Bind TEXCOORD7 Bind ATTR0 Bind ATTR9 Bind ATTR10 Bind attr15",
         "Bind CHANNEL:3 Bind CHANNEL:4 Bind CHANNEL:5 Bind CHANNEL:12 Bind CHANNEL:13 Bind CHANNEL:22 Bind CHANNEL:23 "
         "Bind CHANNEL:28",
         kScanNormal},
        {"Bind ATTR16", "Bind IDENTIFIER:ATTR16", kScanBindTarget},
        {"Bind ZTest", "Bind ZTest", kScanCompare},
        {"Fog { Mode Off Color Density Range Linear Exp Exp2 Global } Off",
         "Fog '{' Mode FOG_MODE:0 Color Density Range FOG_MODE:1 FOG_MODE:2 FOG_MODE:3 FOG_MODE:-1 '}' Off",
         kScanNormal},
        {"ColorMaterial x\ny/*AmbientAndDiffuse Emission", "ColorMaterial COLOR_MATERIAL_MODE:2 Emission", kScanNormal},
        {"ColorMaterial Emissio", "ColorMaterial", kScanColorMaterial},
        {"SetTexture TexGen Pass CubeNormal }", "SetTexture TexGen Pass TEXGEN_MODE:5 '}'", kScanNormal},
        {"TexGen SphereMap", "IDENTIFIER:TexGen IDENTIFIER:SphereMap", kScanNormal},
        {"SetTexture TexGen SphereMap TexGen ObjectLinear TexGen EyeLinear TexGen CubeReflect",
         "SetTexture TexGen TEXGEN_MODE:1 TexGen TEXGEN_MODE:2 TexGen TEXGEN_MODE:3 TexGen TEXGEN_MODE:4",
         kScanTextureStage},
        {"SetTexture TexGen SetTexture", "SetTexture TexGen IDENTIFIER:SetTexture", kScanTexGen},
        {"Float Vector Matrix Keywords ConstBuffer BindCB Properties Range Tags LOD Category Fallback Dependency",
         "Float Vector Matrix Keywords ConstBuffer BindCB Properties Range Tags LOD Category Fallback Dependency",
         kScanNormal},
        {"SeparateSpecular Offset Name ZWrite AlphaToMask Cull Material Ambient Diffuse Specular Emission Shininess",
         "SeparateSpecular Offset Name ZWrite AlphaToMask Cull Material Ambient Diffuse Specular Emission Shininess",
         kScanNormal},
        {"Blend Lighting GrabPass UsePass Program SubProgram BindChannels Shader",
         "Blend Lighting GrabPass UsePass Program SubProgram BindChannels Shader", kScanNormal},
        {"/* a /* b */ c */ X", "IDENTIFIER:X", kScanNormal},
        {"/* x /* a */* b */ c */ X", "IDENTIFIER:X", kScanNormal},
        {"/* x /* a */ b */ c */ X", "IDENTIFIER:c '*' '/' IDENTIFIER:X", kScanNormal},
        {"ZTest /* c */ // d\n Less", "ZTest COMPARE_FUNC:2", kScanNormal},
        {"\"unterminated", "'\"' IDENTIFIER:unterminated", kScanNormal},
        {"a@\x80", "IDENTIFIER:a '@' '\\x80'", kScanNormal},
    };
    for (const TokenCase& test : cases)
    {
        const Scanned scanned = ScanAll(test.text);
        EXPECT_EQ(test.tokens, scanned.tokens) << test.text;
        EXPECT_EQ(test.mode, scanned.mode) << test.text;
        // No row may report anything, not even those with stray characters such as '@' or an
        // unterminated string; these come out as tokens.
        EXPECT_EQ("", scanned.messages) << test.text;
    }
}

TEST_F(GlimmerScannerTest, NulInsideTheTextEndsTheTokensForTheParser)
{
    ShaderErrors errors;
    // The explicit length keeps the bytes after the NUL, which a string built from the bare
    // literal would lose.
    const std::string text("A\0B", 3);
    TokenScanner scanner(text.data(), text.size(), errors);
    EXPECT_NE(0, scanner.Next());
    // A NUL byte is a character token of kind 0, which the grammar reads as
    // the end; the bytes after it are still there for a caller that goes on.
    EXPECT_EQ(0, scanner.Next());
    EXPECT_NE(0, scanner.Next());
    EXPECT_EQ("IDENTIFIER:B", scanner.Describe());
}

// A string may span lines and keeps its break characters. LF inside it raises the line from 1 to
// 2, whereas CR leaves it at 1, unlike a CR between tokens.
TEST_F(GlimmerScannerTest, StringsKeepLineBreaksAndCountOnlyLF)
{
    const Scanned lineFeed = ScanAll("\"a\nb\"");
    EXPECT_EQ("STRING:a\nb", lineFeed.tokens);
    EXPECT_EQ(2, lineFeed.line);
    const Scanned carriageReturn = ScanAll("\"a\rb\" \"x y\"");
    EXPECT_EQ("STRING:a\rb STRING:x y", carriageReturn.tokens);
    EXPECT_EQ(1, carriageReturn.line);
}

// Shared by the line and the error tests, which leave the mode unchecked. The messages use the
// PrintMessages form, for example "2:W:%s%n".
struct LineCase
{
    const char* text;
    const char* tokens;
    int line;
    const char* messages;
};

TEST_F(GlimmerScannerTest, LineBreaksCommentsAndDirectivesSetTheLine)
{
    const LineCase cases[] = {
        {"A\r\nB\n\rC\rD\nE", "IDENTIFIER:A IDENTIFIER:B IDENTIFIER:C IDENTIFIER:D IDENTIFIER:E", 5, ""},
        {"\r\r\n\n\n", "", 5, ""},
        {"// x\r\nA", "IDENTIFIER:A", 2, ""},
        // Counted inside block comments: LF, CR (with the character after it,
        // two for CR CR).
        {"/* \n \r\n \r\r \rx */", "", 6, ""},
        // Not counted: after a run of '*', after '/', after an inner "*/".
        {"/* **\n */", "", 1, ""},
        {"/* /\n */", "", 1, ""},
        {"/* /* */\n */", "", 1, ""},
        // A CR takes the character after it along, a '*' included.
        {"/* \r*/ */X", "IDENTIFIER:X", 2, ""},
        {"ColorMaterial \n\r\n Emission", "ColorMaterial COLOR_MATERIAL_MODE:1", 1, ""},
        {"#LINE 12\nA", "IDENTIFIER:A", 12, ""},
        // The character that ends the directive is consumed.
        {"#line\t1 2\t3 XY", "IDENTIFIER:Y", 123, ""},
        {"#Line\nA\nB", "IDENTIFIER:A IDENTIFIER:B", 1, ""},
        {"ZTest #LINE 7\nLess", "ZTest COMPARE_FUNC:2", 7, ""},
        {"#warning  some text \nA\nB", "IDENTIFIER:A IDENTIFIER:B", 2, "1:W:some text "},
        {"A\n#Warning %s%n\r\nB", "IDENTIFIER:A IDENTIFIER:B", 3, "2:W:%s%n"},
        {"#error bad\nA", "IDENTIFIER:A", 1, "1:E:bad"},
        {"/* a */ #error x\n", "", 1, "1:E:x"},
    };
    for (const LineCase& test : cases)
    {
        const Scanned scanned = ScanAll(test.text);
        EXPECT_EQ(test.tokens, scanned.tokens) << test.text;
        EXPECT_EQ(test.line, scanned.line) << test.text;
        EXPECT_EQ(test.messages, scanned.messages) << test.text;
    }
}

TEST_F(GlimmerScannerTest, ScannerErrorsEndTheTokensAtTheirLine)
{
    const LineCase cases[] = {
        {"A\n#warning\nB", "IDENTIFIER:A", 2, "2:E:Parse error: #warning not terminated"},
        {"#warning \t", "", 1, "1:E:Parse error: #warning not terminated"},
        {"#warning text", "", 1, "1:E:Parse error: #warning not terminated"},
        {"#error\r", "", 1, "1:E:Parse error: #error not terminated"},
        {"A #error", "IDENTIFIER:A", 1, "1:E:Parse error: #error not terminated"},
        {"\n#LINE 5", "", 2, "2:E:Parse error: EOF in #LINE directive"},
        {"\n\n/* a\n", "", 4, "4:E:Parse error: Block comment not closed (EOF in comment)"},
        {"/* a */ /* /* b */", "", 1, "1:E:Parse error: Block comment not closed (EOF in comment)"},
        {"/* **", "", 1, "1:E:Parse error: Block comment not closed (EOF in comment)"},
        {"/* /", "", 1, "1:E:Parse error: Block comment not closed (EOF in comment)"},
        {"/* /* */", "", 1, "1:E:Parse error: Block comment not closed (EOF in comment)"},
        {"/* \r", "", 2, "2:E:Parse error: Block comment not closed (EOF in comment)"},
    };
    for (const LineCase& test : cases)
    {
        const Scanned scanned = ScanAll(test.text);
        EXPECT_EQ(test.tokens, scanned.tokens) << test.text;
        EXPECT_EQ(test.line, scanned.line) << test.text;
        EXPECT_EQ(test.messages, scanned.messages) << test.text;
    }
    // NUL bytes end a block comment as the end of input does.
    for (const char* text : {"/* a @ */", "/* *@ */", "/* /@ */", "/* /* */@ */", "#error x@\n"})
    {
        std::string withNul(text);
        withNul[withNul.find('@')] = '\0';
        EXPECT_NE("", ScanAll(withNul).messages) << text;
        // Unlike a NUL between tokens, this one is final: the second Next in ScanAll must return 0
        // too, although bytes follow it.
        EXPECT_EQ("", ScanAll(withNul).tokens) << text;
    }
}

TEST_F(GlimmerScannerTest, LineDirectiveSaturatesAndCountingNeverOverflows)
{
    // 255 digits are read, the 256th ends the directive, the rest is a number
    // beyond the float range.
    const Scanned scanned = ScanAll("#LINE " + std::string(300, '9') + "\n\nA");
    EXPECT_EQ(INT_MAX, scanned.line);
    EXPECT_EQ("NUMBER:inf IDENTIFIER:A", scanned.tokens);
    // Starts exactly at INT_MAX, then meets breaks between tokens, inside a string and inside a
    // block comment, so each way of counting has to stop at the limit.
    EXPECT_EQ(2147483647, ScanAll("#LINE 2147483647\n\n\"\n\" /*\n*/\n").line);
    // One above INT_MAX, the smallest value that has to be clamped.
    EXPECT_EQ(2147483647, ScanAll("#LINE 2147483648 x").line);
    // INT_MAX / 10 rounded down. It must come through exactly, which shows that clamping does not
    // start a digit too early.
    EXPECT_EQ(214748364, ScanAll("#LINE 214748364 x").line);
}
} // namespace
