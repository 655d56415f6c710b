/*
 * Checks string functions that rewrite GLSL program text, with no graphics device involved. One
 * group splits a combined source into vertex and fragment texts, and the other adds fog code to
 * such a pair in place. Results are compared byte for byte, so a changed space or line break fails
 * just as a changed statement does. The fog tests reload their strings before each call, because
 * the patch overwrites its arguments.
 */
#include "Runtime/GfxDevice/opengles20/GlslTextGLES20.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct SplitCase
{
    const char* name;
    const char* text;
    const char* vertex;
    const char* fragment;
};

// Each result is the common text followed by the body of its own block. The body keeps the line
// break after the directive's name and loses the one before its "#endif". In CommonTextAround the
// common text is "pre;\n" + "\nmid;\n" + "\npost;\n", and the vertex text then ends with "\nv;".
const SplitCase kSplitCases[] = {
    // No fragment block: the fragment text is the common part alone.
    {"NoFragmentBlock", "uniform vec4 c;\n#ifdef VERTEX\nvoid v(){}\n#endif\n", "uniform vec4 c;\n\n\nvoid v(){}",
     "uniform vec4 c;\n\n"},
    // Nested directives stay inside the vertex text; "#ifndef" opens a level
    // too.
    {"NestedBlocks",
     "#ifdef VERTEX\n#ifdef A\nx;\n#endif\n#ifndef B\ny;\n#endif\nz;\n#endif\n#ifdef FRAGMENT\nf;\n#endif\n",
     "\n\n\n#ifdef A\nx;\n#endif\n#ifndef B\ny;\n#endif\nz;", "\n\n\nf;"},
    // An unmatched block is empty and leaves the text whole.
    {"UnmatchedBlock", "a;\n#ifdef VERTEX\nb;\n", "a;\n#ifdef VERTEX\nb;\n", "a;\n#ifdef VERTEX\nb;\n"},
    // Nothing between the directive's name and its "#endif": an empty block.
    {"EmptyBlock", "#ifdef VERTEX#endif\nrest;\n#ifdef FRAGMENT\nf;\n#endif", "\nrest;\n", "\nrest;\n\nf;"},
    // Common text before, between and after both blocks.
    {"CommonTextAround", "pre;\n#ifdef VERTEX\nv;\n#endif\nmid;\n#ifdef FRAGMENT\nf;\n#endif\npost;\n",
     "pre;\n\nmid;\n\npost;\n\nv;", "pre;\n\nmid;\n\npost;\n\nf;"},
    // Fragment block first.
    {"FragmentFirst", "#ifdef FRAGMENT\nf;\n#endif\n#ifdef VERTEX\nv;\n#endif\n", "\n\n\nv;", "\n\n\nf;"},
};

class SplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTest, GivesTheVertexAndFragmentTexts)
{
    std::string vertex;
    std::string fragment;
    SplitGlslProgramText(GetParam().text, vertex, fragment);
    EXPECT_EQ(vertex, GetParam().vertex);
    EXPECT_EQ(fragment, GetParam().fragment);
}

// GoogleTest builds the test name from this string, so a case name must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(ExtractPreprocessorBlockTest, AbsentAndUnmatchedBlocksAreEmptyAndKeepTheText)
{
    // The stale value shows that the output is overwritten even when the block is absent.
    std::string remainder = "stale";
    EXPECT_EQ(ExtractPreprocessorBlock("VERTEX", "void main(){}", remainder), "");
    EXPECT_EQ(remainder, "void main(){}");
    // "#if" opens a level as well, so the single "#endif" closes "#if 1" and leaves the VERTEX
    // block unmatched.
    EXPECT_EQ(ExtractPreprocessorBlock("VERTEX", "#ifdef VERTEX\n#if 1\nx;\n#endif\n", remainder), "");
    EXPECT_EQ(remainder, "#ifdef VERTEX\n#if 1\nx;\n#endif\n");
    // The directive at the very end of the text.
    EXPECT_EQ(ExtractPreprocessorBlock("VERTEX", "#ifdef VERTEX", remainder), "");
    EXPECT_EQ(ExtractPreprocessorBlock("VERTEX", "#ifdef VERTEX\n#endif", remainder), "");
    EXPECT_EQ(remainder, "");
}

const char kVertex[] = "attribute vec4 _glesVertex;\nvoid main()\n{\n  gl_Position = _glesVertex;\n}\n";
const char kFragment[] = "void main()\n{\n  gl_FragColor = vec4(1.0);\n}\n";

// The first write becomes a declaration plus a statement on a new line, which is why
// "_patchFragColor = vec4(1.0);" has no indent. The mix gives the plain colour at a fog value of 1
// and the fog colour at 0.
const char kPatchedFragment[] = "uniform lowp vec4 _orvex_FogColor;\n"
                                "varying lowp float _orvex_FogVar;\n"
                                "void main()\n"
                                "{\n"
                                "  lowp vec4 _patchFragColor;\n"
                                "_patchFragColor = vec4(1.0);\n"
                                "  _patchFragColor.rgb = mix (_orvex_FogColor.rgb, _patchFragColor.rgb, "
                                "_orvex_FogVar); gl_FragColor = _patchFragColor;\n"
                                "}\n";

struct FogCase
{
    int mode;
    const char* vertex;
};

// Mode 1 is linear in gl_Position.z, mode 2 exponential and mode 3 exponential squared, each
// reading different components of _orvex_FogParams. For a product _patchFog of 2, mode 2 gives
// exp2(-2) = 0.25, while mode 3 squares it first and gives exp2(-4) = 0.0625.
const FogCase kFogCases[] = {
    {1, "uniform highp vec4 _orvex_FogParams;\n"
        "varying lowp float _orvex_FogVar;\n"
        "attribute vec4 _glesVertex;\n"
        "void main()\n"
        "{\n"
        "  gl_Position = _glesVertex;\n"
        "  _orvex_FogVar = clamp (_orvex_FogParams.z * gl_Position.z + _orvex_FogParams.w, 0.0, 1.0);\n"
        "}\n"},
    {2, "uniform highp vec4 _orvex_FogParams;\n"
        "varying lowp float _orvex_FogVar;\n"
        "attribute vec4 _glesVertex;\n"
        "void main()\n"
        "{\n"
        "  gl_Position = _glesVertex;\n"
        "  float _patchFog = _orvex_FogParams.y * gl_Position.z;\n"
        "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"
        "}\n"},
    {3, "uniform highp vec4 _orvex_FogParams;\n"
        "varying lowp float _orvex_FogVar;\n"
        "attribute vec4 _glesVertex;\n"
        "void main()\n"
        "{\n"
        "  gl_Position = _glesVertex;\n"
        "  float _patchFog = _orvex_FogParams.x * gl_Position.z;\n"
        "  _patchFog = _patchFog * _patchFog;\n"
        "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"
        "}\n"},
};

TEST(PatchGlslForFogTest, PatchedTextsOfTheThreeModesMatchTheirGoldens)
{
    for (const FogCase& fog : kFogCases)
    {
        std::string vertex = kVertex;
        std::string fragment = kFragment;
        ASSERT_TRUE(PatchGlslForFog(vertex, fragment, fog.mode)) << fog.mode;
        EXPECT_EQ(vertex, fog.vertex) << fog.mode;
        EXPECT_EQ(fragment, kPatchedFragment) << fog.mode;
    }
}

TEST(PatchGlslForFogTest, EveryWriteIsRenamedAndTheFirstStatementGetsTheMix)
{
    std::string vertex = kVertex;
    std::string fragment =
        "uniform lowp vec4 c;\nvoid main()\n{\n\t \r\n gl_FragColor = c;\r\n\r\n  gl_FragColor.a = 1.0;\n}\n";
    // The mix line goes in after the run of "\r" and "\n" that follows the first statement's ";",
    // so both line breaks stay ahead of it. The white space before the write is kept too.
    ASSERT_TRUE(PatchGlslForFog(vertex, fragment, 1));
    EXPECT_EQ(fragment, "uniform lowp vec4 _orvex_FogColor;\n"
                        "varying lowp float _orvex_FogVar;\n"
                        "uniform lowp vec4 c;\nvoid main()\n{\n\t \r\n lowp vec4 _patchFragColor;\n"
                        "_patchFragColor = c;\r\n\r\n"
                        "  _patchFragColor.rgb = mix (_orvex_FogColor.rgb, _patchFragColor.rgb, _orvex_FogVar); "
                        "gl_FragColor = _patchFragColor;\n"
                        "  _patchFragColor.a = 1.0;\n}\n");

    // gl_FragData[0] is preferred, and the mix line writes it back.
    fragment = "void main() { gl_FragData[0] = vec4(0.5); gl_FragColor; }\n";
    // The call above patched this string in place, so it is reloaded to keep the fog code from
    // being added twice.
    vertex = kVertex;
    ASSERT_TRUE(PatchGlslForFog(vertex, fragment, 2));
    // With gl_FragData[0] as the chosen output, the later mention of gl_FragColor keeps its name.
    // No line break follows the first ";", so the mix comes directly after it.
    EXPECT_EQ(fragment, "uniform lowp vec4 _orvex_FogColor;\n"
                        "varying lowp float _orvex_FogVar;\n"
                        "void main() { lowp vec4 _patchFragColor;\n_patchFragColor = vec4(0.5);"
                        "  _patchFragColor.rgb = mix (_orvex_FogColor.rgb, _patchFragColor.rgb, _orvex_FogVar); "
                        "gl_FragData[0] = _patchFragColor;\n"
                        " gl_FragColor; }\n");
}

TEST(PatchGlslForFogTest, TextsWithoutWhatThePatchNeedsFail)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
        int mode;
    };
    // Each row breaks one requirement and pairs it with an otherwise usable text. The last two
    // rows use the texts that modes 1 to 3 patch successfully, so the mode alone makes them fail.
    const Case cases[] = {
        {"void main() {}\n", kFragment, 1},                          // no gl_Position
        {"void main() {}\n// no gl_Position", kFragment, 2},         // no ";" after it
        {"void main() { gl_Position = vec4(0.0);", kFragment, 3},    // nothing after the statement
        {kVertex, "void main() {}\n", 1},                            // no colour write
        {kVertex, "void main() { gl_FragColor = vec4(1.0) }", 1},    // no ";" after the write
        {kVertex, "void main() { gl_FragColor = vec4(1.0);\r\n", 1}, // nothing after the write
        {kVertex, kFragment, 0},                                     // not a fog mode
        {kVertex, kFragment, 4},
    };
    for (const Case& c : cases)
    {
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        // Just the return value is checked here; what a failed call leaves in the two strings is
        // not part of this test.
        EXPECT_FALSE(PatchGlslForFog(vertex, fragment, c.mode)) << c.vertex << " | " << c.fragment;
    }
}
} // namespace
