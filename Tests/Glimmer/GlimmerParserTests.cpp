/*
 * Runs shader texts through ParseShaderText and compares the outcome as two strings: the parsed
 * shader as PrintParsedShader writes it, and the messages collected in ShaderErrors. Many tests
 * are tables of ParseCase rows that Check passes to Parse. InShader and PassWith wrap a fragment
 * in the syntax around it and thereby fix the line numbers that messages must show. The pass
 * printout leaves out state equal to the defaults, so the full record in RootRecordDefaults is
 * needed to read the other expectations. The remaining tests look at the parsed tree, the keyword
 * table, the current shader name and the parser's limits.
 */
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"
#include "Tests/Glimmer/ParsedShaderPrinter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using Glimmer::GetCurrentShaderName;
using Glimmer::ParserPass;
using Glimmer::ParserShader;
using Glimmer::ParserState;
using Glimmer::ParserSubProgram;
using Glimmer::ParseShaderText;
using Glimmer::SetCurrentShaderName;

namespace
{
const int kGLES2 = 8;
const int kGLES1 = 7;

struct Parsed
{
    // The printed parsed form, or "null".
    std::string form;
    // "line:W|E:text" of each message, " | " between them.
    std::string messages;
};

// Returns both strings because they are independent: a shader can parse and still come with
// errors, as with #error. Messages appear in the order ShaderErrors keeps, by line and then by
// text, not in the order they were raised.
Parsed Parse(const std::string& text, int apiCode = kGLES2)
{
    ShaderErrors errors;
    const std::unique_ptr<ParserShader> shader = ParseShaderText(text.data(), text.size(), apiCode, errors);
    Parsed parsed;
    parsed.form = shader != nullptr ? PrintParsedShader(*shader) : "null";
    for (const ShaderErrors::Error& error : errors.GetErrors())
        parsed.messages += Format("%s%d:%s:%s", parsed.messages.empty() ? "" : " | ", error.line,
                                  error.warning ? "W" : "E", error.message.c_str());
    return parsed;
}

// A shader named "S" around the body.
std::string InShader(const std::string& body)
{
    return "Shader \"S\" {\n" + body + "\n}";
}

struct ParseCase
{
    const char* what;
    std::string text;
    std::string form;
    std::string messages;
};

// Uses EXPECT rather than ASSERT, so a wrong form doesn't hide the messages and later rows still
// run.
void Check(const ParseCase& test, int apiCode = kGLES2)
{
    const Parsed parsed = Parse(test.text, apiCode);
    EXPECT_EQ(test.form, parsed.form) << test.what;
    EXPECT_EQ(test.messages, parsed.messages) << test.what;
}

class GlimmerParserTest : public GlimmerTest
{
};

// Passing true prints every field, not just the changed ones. When a default changes, this text
// changes, and so do the passes in other tests that set or omit that field.
TEST_F(GlimmerParserTest, RootRecordDefaults)
{
    EXPECT_EQ(" name=\"\" zTest=4 alphaTest=0 alphaRef=0 shininess=0 cull=2 zWrite=1 lighting=0 alphaToMask=0"
              " blend=1,0,1,0 blendOp=0,0 colorMask=15 color=(0,0,0,1) diffuse=(0,0,0,1) ambient=(0,0,0,1)"
              " specular=(0,0,0,1) emission=(0,0,0,1) separateSpecular=0 fogStart=[orvex_FogStart]"
              " fogEnd=[orvex_FogEnd] fogDensity=[orvex_FogDensity] fogColor=[orvex_FogColor] fogMode=-1"
              " offset=0,0 colorMaterial=0 channels=[]/0x0/0x0 tags={} lod=0",
              PrintParserState(ParserState(), true));
}

// Subshaders are listed in source order however deeply their categories nest, and each takes the
// state of the categories around it: LOD 5 reaches both inner subshaders, Cull Front only the one
// in the inner category.
TEST_F(GlimmerParserTest, ShaderStructure)
{
    const ParseCase cases[] = {
        {"a pass without programs", "Shader \"Min\" { SubShader { Pass { } } }",
         "Shader \"Min\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass\n",
         ""},
        {"links, pass kinds and nested categories in place",
         InShader("Fallback \"Diffuse\", 2\nDependency \"Base\" = \"VertexLit\"\n"
                  "SubShader { LOD 200 UsePass \"Other/BASE\" GrabPass { } GrabPass { \"_Grab\" Name \"x\" Tags { "
                  "\"a\" = \"b\" } Name \"y\" } }\n"
                  "Category { LOD 5 SubShader { Pass { } } Category { Cull Front SubShader { Pass { } } } }\n"
                  "SubShader { Pass { } } Fallback Off Dependency \"Two\" = \"Second\""),
         "Shader \"S\" fallback=\"Diffuse\" fallbackOff=1\n"
         "SubShader lod=200 tags={}\n"
         "  UsePass \"Other/BASE\"\n"
         "  GrabPass name=\"\" texture=\"\" tags={}\n"
         "  GrabPass name=\"Y\" texture=\"_Grab\" tags={a=b}\n"
         "SubShader lod=5 tags={}\n"
         "  Pass lod=5\n"
         "SubShader lod=5 tags={}\n"
         "  Pass cull=1 lod=5\n"
         "SubShader lod=0 tags={}\n"
         "  Pass\n"
         "Dependency \"Base\" = \"VertexLit\"\n"
         "Dependency \"Two\" = \"Second\"\n",
         ""},
        {"a subshader without a pass", InShader("SubShader { }"), "null", "2:E:Parse error: syntax error"},
        {"a state command after the last pass", InShader("SubShader { Pass { }\nCull Off\n}"), "null",
         "4:E:Parse error: syntax error"},
        {"a state command after a texture stage", InShader("SubShader { Pass { SetTexture [_A] Cull Off } }"), "null",
         "2:E:Parse error: syntax error"},
        {"an empty text", "", "null", "1:E:Parse error: syntax error"},
        {"text after the shader", "Shader \"A\" { } x", "null", "1:E:Parse error: syntax error"},
        {"a shader without subshaders", "Shader \"A\" { }", "Shader \"A\" fallback=\"\" fallbackOff=0\n", ""},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// Two opposite rules meet here. Between blocks the outer value wins, so a subshader can't replace
// the category's Queue but can add RenderType. Within a single list the later entry wins, so "A"
// followed by "B" leaves B.
TEST_F(GlimmerParserTest, TagsAreInheritedAndNotOverridden)
{
    // Keys and values may be quoted strings or bare words, but both sides of a pair must be of the
    // same kind. A pass prints the tags it inherits together with its own, which is why Queue
    // shows up twice in the printout.
    const ParseCase cases[] = {
        {"the category's Queue stays",
         InShader("Category { Tags { \"Queue\" = \"Geometry\" }\n"
                  "SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Opaque\" } Pass { } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={Queue=Geometry,RenderType=Opaque}\n"
         "  Pass tags={Queue=Geometry,RenderType=Opaque}\n",
         ""},
        {"the last of one list wins",
         InShader("SubShader { Tags { \"Queue\" = \"A\" \"Queue\" = \"B\" } Pass { Tags { LightMode = Always } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={Queue=B}\n"
         "  Pass tags={Queue=B,LightMode=Always}\n",
         ""},
        {"mixed key and value kinds", InShader("SubShader { Tags { \"Queue\" = Geometry } Pass { } }"), "null",
         "2:E:Parse error: syntax error"},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// Each pass starts from a copy of the enclosing record and changes only that copy. Repeated
// commands overwrite one another, so the printout shows the last value, or nothing if that value
// is the default again.
TEST_F(GlimmerParserTest, StateCommands)
{
    // A single Blend pair also serves for alpha, giving 5,10,5,10, while two pairs are stored
    // apart as 1,0,2,3; BlendOp Sub likewise becomes 1,1. AlphaTest Off resets the comparison but
    // keeps the reference 0.5. ColorMask RB gives 10 of the full 15. A colour with three
    // components gets alpha 1, so Emission (0,0,0) equals the default and isn't printed. The 60
    // digits exceed the range of a float, and the resulting infinity is clamped to the largest int
    // like the other oversized LOD.
    const ParseCase cases[] = {
        {"both Blend forms and Blend Off",
         InShader("SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha } Pass { Blend One Zero, DstColor SrcColor }\n"
                  "Pass { Blend DstColor Zero Blend Off } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass blend=5,10,5,10\n"
         "  Pass blend=1,0,2,3\n"
         "  Pass\n",
         ""},
        {"names, comparisons, masks and flags",
         InShader("SubShader { Pass { Name \"myPass\" ZTest Greater AlphaTest GEqual [_Cutoff] Cull Off ZWrite Off\n"
                  "Lighting On AlphaToMask True SeparateSpecular On ColorMask Off } Pass { ColorMask 0 ZTest Off\n"
                  "AlphaTest Less 0.5 AlphaTest Off Cull Back } Pass { ColorMask RB Cull Front ZTest True } } "),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass name=\"MYPASS\" zTest=5 alphaTest=7 alphaRef=[_Cutoff] cull=0 zWrite=0 lighting=1 alphaToMask=1 "
         "colorMask=0 separateSpecular=1\n"
         "  Pass zTest=0 alphaRef=0.5 colorMask=0\n"
         "  Pass cull=1 colorMask=10\n",
         ""},
        {"colours, material, fog, offset and blend operations",
         InShader("SubShader { Pass { Color (1, 0.5, 0.25) Material { Diffuse [_Color] Ambient (1,1,1,1)\n"
                  "Specular ([_S], 2, 3, [_T]) Emission (0,0,0) Shininess [_Shininess] } Fog { Mode Exp2 Color "
                  "(1,1,1,0) Density 0.5 Range 1, [_End] }\n"
                  "Offset -1, 1.5 BlendOp RevSub BlendOp Min, Max ColorMaterial AmbientAndDiffuse } "
                  "Pass { BlendOp Sub Color [_Tint] Fog { Mode Off } ColorMaterial\nEmission } } "),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass shininess=[_Shininess] blendOp=3,4 color=(1,0.5,0.25,1) diffuse=[_Color] ambient=(1,1,1,1) "
         "specular=([_S],2,3,[_T]) fogStart=1 fogEnd=[_End] fogDensity=0.5 fogColor=(1,1,1,0) fogMode=3 "
         "offset=-1,1.5 colorMaterial=2\n"
         "  Pass blendOp=1,1 color=[_Tint] fogMode=0 colorMaterial=1\n",
         ""},
        {"Material and Fog blocks",
         InShader("SubShader { Pass { Material { Diffuse (1,1,1,1) } Fog { Mode Linear } Cull Off } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass cull=0 diffuse=(1,1,1,1) fogMode=1\n",
         ""},
        {"a record reaches nested blocks, never siblings",
         InShader("Category { ZWrite Off SubShader { Lighting On Pass { Cull Front } Pass { } } }\n"
                  "SubShader { Pass { } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass cull=1 zWrite=0 lighting=1\n"
         "  Pass zWrite=0 lighting=1\n"
         "SubShader lod=0 tags={}\n"
         "  Pass\n",
         ""},
        {"LOD saturates to both limits",
         InShader("SubShader { LOD 99999999999 Pass { } } SubShader { LOD -99999999999.9 Pass { } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=2147483647 tags={}\n"
         "  Pass lod=2147483647\n"
         "SubShader lod=-2147483648 tags={}\n"
         "  Pass lod=-2147483648\n",
         ""},
        {"a long digit string reads as infinity", InShader("SubShader { LOD " + std::string(60, '9') + " Pass { } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=2147483647 tags={}\n"
         "  Pass lod=2147483647\n",
         ""},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// The printout reads [target<-source] followed by a mask of targets and a mask of sources. A
// rejected pair is left out of the table and both masks but doesn't fail the parse.
TEST_F(GlimmerParserTest, ChannelBindings)
{
    // In the first row targets 1, 2, 3, 5 and 7 give 2 + 4 + 8 + 32 + 128 = 0xae, and sources 0,
    // 1, 2, 4 and 5 give 1 + 2 + 4 + 16 + 32 = 0x37. The pair 0 to 4 is missing from both. In the
    // second row the unknown name is stored as source -1: its target sets bit 16, giving 0x12000
    // with bit 13, but the source mask has only bit 1 from Normal.
    const ParseCase cases[] = {
        {"valid pairs are stored, an invalid one is reported at line 0",
         InShader("SubShader { Pass { BindChannels { Bind \"Vertex\", vertex Bind \"normal\", normal\n"
                  "Bind \"Color\", color Bind \"texcoord1\", texcoord0 Bind \"Tangent\", TexCoord2 Bind \"Vertex\", "
                  "texcoord } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass channels=[1<-0,2<-2,3<-1,5<-4,7<-5]/0xae/0x37\n",
         "0:E:Invalid channel binding (0 to 4)"},
        {"attribute slots take any source, an unknown name is source -1 without a source bit",
         InShader("SubShader { Pass { BindChannels { Bind \"Foo\", ATTR3 Bind \"Normal\", ATTR0 } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass channels=[13<-1,16<--1]/0x12000/0x2\n",
         ""},
        {"an unknown name on a fixed target", InShader("SubShader { Pass { BindChannels { Bind \"Foo\", normal } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass\n",
         "0:E:Invalid channel binding (-1 to 3)"},
        {"blocks add to the inherited table",
         InShader("SubShader { BindChannels { Bind \"Vertex\", vertex } Pass { BindChannels { Bind \"Color\", "
                  "color } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass channels=[1<-0,2<-2]/0x6/0x5\n",
         ""},
        {"an empty BindChannels block", InShader("SubShader { Pass { BindChannels { } } }"), "null",
         "2:E:Parse error: syntax error"},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// After the default of a texture property the scanner expects texture-stage words, and a closing
// brace brings the normal ones back. Without braces of its own, a texture property therefore
// breaks a Color or Range that follows, while the brace that closes Properties still repairs the
// state for the subshaders.
TEST_F(GlimmerParserTest, Properties)
{
    // The form of the value decides the kind: _Foo is declared Float but given a vector, so it is
    // stored as kind 1 like _V, with 1 filled in for the fourth component. A Range keeps its
    // default first and then its limits, here 2, 0.1 and 5. _Last can do without braces because
    // nothing follows it in the list.
    const ParseCase cases[] = {
        {"every kind",
         InShader("Properties {\n_Color (\"Main Color\", Color) = (1, 0.5, 0, 0.25)\n_V (\"V\", Vector) = (1,2,3)\n"
                  "_Foo (\"Foo\", Float) = (1,2,3)\n_F (\"F\", Float) = -2.5\n_R (\"R\", Range (0.1, 5)) = 2\n"
                  "_MainTex (\"Base\", 2D) = \"white\" { }\n"
                  "_Cube (\"Cube\", Cube) = \"\" { TexGen CubeReflect Matrix [_M] 3D LightmapMode }\n"
                  "_Last (\"Last\", Rect) = \"black\" }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "Property _Color \"Main Color\" kind=0 values=(1,0.5,0,0.25)\n"
         "Property _V \"V\" kind=1 values=(1,2,3,1)\n"
         "Property _Foo \"Foo\" kind=1 values=(1,2,3,1)\n"
         "Property _F \"F\" kind=2 values=(-2.5,0,0,0)\n"
         "Property _R \"R\" kind=3 values=(2,0.1,5,0)\n"
         "Property _MainTex \"Base\" kind=4 values=(0,0,0,0) matrix=\"\" texture=\"white\" dim=2 texgen=0\n"
         "Property _Cube \"Cube\" kind=4 values=(0,0,0,0) matrix=\"_M\" texture=\"\" dim=4 texgen=4\n"
         "Property _Last \"Last\" kind=4 values=(0,0,0,0) matrix=\"\" texture=\"black\" dim=2 texgen=0\n",
         ""},
        {"a texture property without braces leaves texture-stage words on",
         InShader("Properties {\n_MainTex (\"Base\", 2D) = \"white\"\n_Color (\"Color\", Color) = (1,1,1,1) }"), "null",
         "4:E:Parse error: syntax error"},
        {"... also before a Range",
         InShader("Properties { _MainTex (\"Base\", Any) = \"\" _R (\"R\", Range (0, 1)) = 0 }"), "null",
         "2:E:Parse error: syntax error"},
        {"the closing brace of Properties returns to normal words",
         InShader("Properties { _MainTex (\"Base\", 2D) = \"white\" } SubShader { Pass { Color (1,1,1,1) } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "Property _MainTex \"Base\" kind=4 values=(0,0,0,0) matrix=\"\" texture=\"white\" dim=2 texgen=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass color=(1,1,1,1)\n",
         ""},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// The color and alpha words can be read byte by byte from the top: scale, first operand, operator,
// second operand. For texture * primary that is 01, 01, 01, 03. Without a comma the alpha word
// repeats the colour word; with one, each half has its own scale, so Double on the colour gives 02
// there and leaves alpha at 01.
TEST_F(GlimmerParserTest, TextureStagesAndCombiners)
{
    // In an operand, 4 is added for alpha and 8 for "One -": with texture as 1, One - texture
    // becomes 09, and One - previous alpha becomes 0c. The forms with three operands put the
    // middle one into the operator byte, so lerp(constant alpha) is 80 + 06 = 86 and * constant +
    // is a0 + 02 = a2. In stage _C the second Combine replaces the first. A stage without a block
    // gets the same words as _Third.
    const ParseCase cases[] = {
        {"both Combine examples and a default stage",
         InShader("SubShader { Pass {\nSetTexture [_MainTex] { Combine texture * primary }\n"
                  "SetTexture [_Second] { Combine texture * primary Double, texture }\nSetTexture [_Third] } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass\n"
         "    Stage tex=[_MainTex] matrix=- color=0x01010103 alpha=0x01010103 const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_Second] matrix=- color=0x02010103 alpha=0x01050004 const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_Third] matrix=- color=0x01010000 alpha=0x01050004 const=(0,0,0,0) hasConst=0\n",
         ""},
        {"every operation and source form",
         InShader("SubShader { Pass {\n"
                  "SetTexture [_A] { ConstantColor (1,0,0,[_W]) Matrix [_M] Combine previous + texture Quad }\n"
                  "SetTexture [_B] { Combine One - texture +- constant, primary - One - previous alpha }\n"
                  "SetTexture [_C] { Combine texture dot3 primary Combine texture Dot3rgba constant }\n"
                  "SetTexture [_D] { Combine texture lerp(constant alpha) previous }\n"
                  "SetTexture [_E] { Combine texture * constant + primary }\n"
                  "SetTexture [_F] { Combine texture * constant +- primary Double }\n"
                  "SetTexture [_G] { Combine texture alpha * primary alpha - previous ConstantColor [_Tint] } } }"),
         "Shader \"S\" fallback=\"\" fallbackOff=0\n"
         "SubShader lod=0 tags={}\n"
         "  Pass\n"
         "    Stage tex=[_A] matrix=[_M] color=0x04000201 alpha=0x04000201 const=(1,0,0,[_W]) hasConst=1\n"
         "    Stage tex=[_B] matrix=- color=0x01090302 alpha=0x0107040c const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_C] matrix=- color=0x01010702 alpha=0x01010702 const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_D] matrix=- color=0x01018600 alpha=0x01018600 const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_E] matrix=- color=0x0101a203 alpha=0x0101a203 const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_F] matrix=- color=0x0201c203 alpha=0x0201c203 const=(0,0,0,0) hasConst=0\n"
         "    Stage tex=[_G] matrix=- color=0x0105e700 alpha=0x0105e700 const=[_Tint] hasConst=1\n",
         ""},
        {"a Bind inside a stage", InShader("SubShader { Pass { SetTexture [_A] { Bind } } }"), "null",
         "2:E:Parse error: syntax error"},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// A pass with the program blocks of the body.
std::string PassWith(const std::string& programs)
{
    return InShader("SubShader { Pass {\n" + programs + "\n} }");
}

// The printout of a shader with one pass in default state. Program blocks are printed below their
// pass, so a case appends its own lines to this.
const char* const kPassHeader = "Shader \"S\" fallback=\"\" fallbackOff=0\n"
                                "SubShader lod=0 tags={}\n"
                                "  Pass\n";

// Mistakes in a program block are reported without failing the parse: an unknown type loses its
// block, and a second program of a type replaces the first. Only a syntax error gives "null". The
// slots belong to a single pass and start out empty when it begins.
TEST_F(GlimmerParserTest, ProgramBlocks)
{
    // In the row with every body item, the later source and the later Keywords block replace the
    // earlier ones, so the mask lacks the bit of SPOT. Register 4.9 is cut to 4, and a matrix
    // without a row count has 4 rows. A texture without an index takes its place in the list, 1
    // for _B and 2 for _C. Values after a ConstBuffer belong to that buffer, which is why _G, _H
    // and _I are printed inside cb and not beside _F.
    const ParseCase cases[] = {
        {"an unknown program type, reported at the line of its closing brace",
         PassWith("Program \"xp\" {\nSubProgram { \"a\" }\n}"), kPassHeader, "5:E:Shader program had errors"},
        {"two vertex programs keep the second",
         PassWith("Program \"vp\" { SubProgram { \"first\" } }\nProgram \"vp\" { SubProgram { \"second\" } }\n"
                  "Program \"fp\" { }"),
         std::string(kPassHeader) + "    Program 1\n"
                                    "      SubProgram source=\"second\" channels=[]/0x0/0x0 keywords=0x0\n"
                                    "    Program 2\n",
         "4:E:Shader program of type 'vp' already exists"},
        {"a program type reaches a message only as an argument",
         PassWith("Program \"%s%n\" { }\nProgram \"vp\" { } Program \"vp\" { }"),
         std::string(kPassHeader) + "    Program 1\n",
         "3:E:Shader program had errors | 4:E:Shader program of type "
         "'vp' already exists"},
        {"a program outside a pass is dropped when the pass begins",
         InShader("SubShader { Program \"vp\" { SubProgram { \"x\" } } Pass { } }"), kPassHeader, ""},
        {"each pass has its own slots", InShader("SubShader { Pass { Program \"fp\" { } } Pass { } }"),
         std::string(kPassHeader) + "    Program 2\n  Pass\n", ""},
        {"every body item",
         PassWith("Program \"vp\" { SubProgram \"gles \" { \"src\" Bind \"Vertex\" vertex Bind \"TexCoord1\" "
                  "texcoord0\nFloat 3 [_F] Vector 4.9 [_V] Matrix 0 [_M] Matrix 8 [_N] 3 Keywords { \"SPOT\" "
                  "\"MY_KEY\" } Keywords { \"POINT\" }\nSetTexture 2 [_A] 2D SetTexture [_B] Cube SetTexture [_C] "
                  "Any \"replaced\" ConstBuffer \"cb\" 64 Float 1 [_G] Matrix 2 [_H] 2\n"
                  "Vector 5 [_I] ConstBuffer \"cb2\" 16 BindCB \"cb\" 1 BindCB \"cb2\" 2 } }"),
         std::string(kPassHeader) +
             "    Program 1\n"
             "      SubProgram source=\"replaced\" channels=[1<-0,5<-4]/0x22/0x11 keywords=0x8 value=_F:3:1 "
             "value=_V:4:4 matrix=_M:0:4 matrix=_N:8:3 texture=_A:2:2 texture=_B:1:4 texture=_C:2:5 "
             "cbuffer=cb:64{ matrix=_H:2:2 value=_G:1:1 value=_I:5:4 } cbuffer=cb2:16{ } bindcb=cb:1 bindcb=cb2:2\n",
         ""},
        {"a Bind after a sub-program's SetTexture",
         PassWith("Program \"vp\" { SubProgram { SetTexture [_A] 2D Bind \"Vertex\" vertex } }"), "null",
         "3:E:Parse error: syntax error"},
        {"a sub-program binding has no pair check and no source bit for an unknown name",
         PassWith("Program \"vp\" { SubProgram { Bind \"Foo\" texcoord0 Bind \"Normal\" color } }"),
         std::string(kPassHeader) + "    Program 1\n"
                                    "      SubProgram source=\"\" channels=[2<-1,5<--1]/0x24/0x2 keywords=0x0\n",
         ""},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// Sub-programs are chosen by the prefix of their quoted name, against the API code given to the
// parser. One without a prefix is kept for every code in the table.
TEST_F(GlimmerParserTest, SubProgramsAreKeptForTheDevice)
{
    // Each source is a short label, so the joined labels show both which sub-programs were kept
    // and in what order. "gles " and "glesdesktop " share their first letters: code 8 must take
    // the former and not the latter, so the whole prefix has to match.
    const std::string text = PassWith("Program \"vp\" { SubProgram \"opengl \" { \"gl\" } SubProgram \"gles \" { "
                                      "\"es\" Keywords { \"SPOT\" } } SubProgram \"glesdesktop \" { \"desk\" }\n"
                                      "SubProgram \"d3d9 flash \" { \"d3d\" } SubProgram { \"any\" } }");
    struct ApiCase
    {
        int apiCode;
        const char* kept;
    };
    const ApiCase cases[] = {
        {kGLES2, "es any"},
        {kGLES1, "gl es desk d3d any"},
        {4, "gl es desk d3d any"},
        {11, "gl es desk d3d any"},
        {-1, "gl es desk d3d any"},
        {5, "any"},
        {0, "gl any"},
        {1, "d3d any"},
        {9, "d3d any"},
        {10, "desk any"},
        {2, "any"},
        {3, "any"},
        {6, "any"},
    };
    for (const ApiCase& test : cases)
    {
        ShaderErrors errors;
        const std::unique_ptr<ParserShader> shader = ParseShaderText(text.data(), text.size(), test.apiCode, errors);
        ASSERT_NE(nullptr, shader);
        // The cast is valid because the text has an ordinary pass as its first one, not a UsePass
        // or GrabPass. Slot 1 holds the vertex program, the "Program 1" of the printouts.
        const ParserPass& pass = static_cast<const ParserPass&>(*shader->subShaders[0]->passes[0]);
        std::string kept;
        for (const std::unique_ptr<ParserSubProgram>& program : pass.programs[1]->subPrograms)
            kept += (kept.empty() ? "" : " ") + program->source;
        EXPECT_EQ(test.kept, kept) << test.apiCode;
        EXPECT_EQ(0, errors.GetCount());
    }
}

// A keyword that finds the table full must not set a bit, since a shift by 64 has no defined
// result in a 64-bit mask.
TEST_F(GlimmerParserTest, KeywordsPastTheTableLeaveTheMaskAlone)
{
    std::string keywords;
    for (int index = 0; index < 50; ++index)
        keywords += Format(" \"KEYWORD_%d\"", index);
    // SPOT comes last on purpose: it is built in, so it must still be found once the table is
    // full. It sets bit 0, and the 45 new keywords set bits 19 to 63, which together make
    // 0xfffffffffff80001. The count assumes that the table holds just the built-in keywords when
    // the test starts.
    const Parsed parsed = Parse(PassWith("Program \"vp\" { SubProgram { Keywords {" + keywords + " \"SPOT\" } } }"));
    // 19 built-in keywords, 45 new ones up to index 63; the last five get 64.
    EXPECT_EQ(64, ShaderKeyword::GetCount());
    EXPECT_NE(std::string::npos, parsed.form.find("keywords=0xfffffffffff80001")) << parsed.form;
}

// Directives and scanner errors go into the same list as the parser's own messages. Whether a
// shader comes back depends on the grammar alone: an error is listed beside a complete shader if
// the tokens end where the grammar may end.
TEST_F(GlimmerParserTest, MessagesFromDirectivesAndScanner)
{
    const ParseCase cases[] = {
        // The line break that ends a directive is not counted.
        {"#error in an otherwise valid shader parses with the error listed",
         "Shader \"A\" {\n#error something is wrong\n#warning careful\nSubShader { Pass { } } }",
         "Shader \"A\" fallback=\"\" fallbackOff=0\nSubShader lod=0 tags={}\n  Pass\n",
         "2:W:careful | 2:E:something is wrong"},
        {"a scanner error inside the shader", "Shader \"A\" {\n/* open", "null",
         "2:E:Parse error: Block comment not closed (EOF in comment) | 2:E:Parse error: syntax error"},
        {"a scanner error after the shader ends the tokens where the grammar may end", "Shader \"A\" { }\n#warning",
         "Shader \"A\" fallback=\"\" fallbackOff=0\n", "2:E:Parse error: #warning not terminated"},
        {"#LINE renumbers messages", "Shader \"A\" {\n#LINE 40\nSubShader { }", "null",
         "40:E:Parse error: syntax error"},
    };
    for (const ParseCase& test : cases)
        Check(test);
}

// The name is state that outlives a parse. It is cleared at the start, so a text that never gets
// as far as a name leaves it empty instead of keeping the previous shader's.
TEST_F(GlimmerParserTest, CurrentShaderNameIsClearedThenSet)
{
    SetCurrentShaderName("before");
    Parse("Shader \"Name/With Space\" { SubShader { Pass { } } }");
    EXPECT_EQ("Name/With Space", GetCurrentShaderName());
    Parse("SubShader");
    EXPECT_EQ("", GetCurrentShaderName());
    // Set as soon as the name is read, even when the parse fails later.
    Parse("Shader \"Broken\" { SubShader { } }");
    EXPECT_EQ("Broken", GetCurrentShaderName());
}

// Under AddressSanitizer these show that a failed parse frees every value
// the parser stack and the state stack hold.
TEST_F(GlimmerParserTest, FailedParsesEndEarlyWithAnError)
{
    const char* const texts[] = {
        "Properties { _C (\"c\", Color) = (1,1,1) _A (\"a\", 2D) = \"w\" { TexGen SphereMap Matrix [_M]",
        "SubShader { Pass { } UsePass \"a/B\" Pass { SetTexture [_A] { ConstantColor (1,1,1,1) Combine texture * "
        "primary,",
        "SubShader { Pass { Program \"vp\" { SubProgram \"opengl \" { } SubProgram \"gles \" { \"src\" "
        "Keywords { \"A\" \"B\"",
        "SubShader { Pass { BindChannels { Bind \"Vertex\", vertex Bind \"x\"",
        "SubShader { Tags { \"a\" = \"b\" \"c\" =",
        "SubShader { Pass { Material { Diffuse (1,1,[_X]",
        "SubShader { Pass { Fog { Color [_F] Range 1,",
        "SubShader { GrabPass { \"x\" Tags { A = B } Name",
        "Category { Category { SubShader { Pass { } } SubShader {",
        "Fallback \"x\" Dependency \"a\" =",
    };
    for (const char* body : texts)
    {
        const Parsed parsed = Parse(std::string("Shader \"S\" {\n") + body);
        EXPECT_EQ("null", parsed.form) << body;
        EXPECT_EQ("2:E:Parse error: syntax error", parsed.messages) << body;
    }
}

// Each Category level holds five parser stack entries (the keyword, the
// brace, the block's entry action, its state list and its body).
std::string NestedCategories(int depth)
{
    std::string text = "Shader \"Deep\" {";
    for (int level = 0; level < depth; ++level)
        text += " Category {";
    for (int level = 0; level < depth; ++level)
        text += " }";
    return text + " }";
}

// At five entries a level, 1998 levels take 9990 and 1999 take 9995. The few entries of the
// enclosing shader come on top, and they make the difference between fitting into 10000 and not. A
// grammar change that alters the entries per level moves this boundary, and both depths must then
// be worked out again.
TEST_F(GlimmerParserTest, ParserStackStopsAt10000Entries)
{
    const Parsed inside = Parse(NestedCategories(1998));
    EXPECT_EQ("Shader \"Deep\" fallback=\"\" fallbackOff=0\n", inside.form);
    EXPECT_EQ("", inside.messages);
    const Parsed beyond = Parse(NestedCategories(1999));
    EXPECT_EQ("null", beyond.form);
    EXPECT_EQ("1:E:Parse error: memory exhausted", beyond.messages);
}
} // namespace

namespace
{
// A file that can't be opened gives an empty string rather than an error, so callers have to check
// for that. Binary mode keeps the line ends as they are in the file.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The fuzz seeds are whole shaders in the shapes shaders are written in.
TEST_F(GlimmerParserTest, SeedShadersParse)
{
    struct SeedCase
    {
        const char* file;
        const char* messages;
    };
    // The directives seed contains an #error, so it must parse and still list its messages; the
    // other seeds must parse without any.
    const SeedCase cases[] = {
        {"vertexlit.shader", ""},
        {"programs.shader", ""},
        {"directives.shader", "12:E:broken | 12:W:take care"},
        {"minimal.shader", ""},
    };
    for (const SeedCase& test : cases)
    {
        // The path is relative, so the test must run in the directory that contains Fuzz/Seeds.
        // The ASSERT below stops it with the file's name if the seed can't be read, as an empty
        // text would otherwise look like a parser failure.
        const std::string text = ReadFile(std::string("Fuzz/Seeds/") + test.file);
        ASSERT_FALSE(text.empty()) << test.file;
        const Parsed parsed = Parse(text);
        EXPECT_NE("null", parsed.form) << test.file;
        EXPECT_EQ(test.messages, parsed.messages) << test.file;
    }
    // Not being "null" says little about the content, so one seed is also checked for a subshader
    // with the expected LOD and tags.
    const Parsed vertexLit = Parse(ReadFile("Fuzz/Seeds/vertexlit.shader"));
    EXPECT_NE(std::string::npos, vertexLit.form.find("SubShader lod=100 tags={Queue=Geometry,RenderType=Opaque}"))
        << vertexLit.form;
}
} // namespace
