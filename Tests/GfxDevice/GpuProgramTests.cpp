/*
 * Tests how a program text becomes a device program and how shader parameters are stored and
 * found. The text's prefix and the renderer kind together decide whether it is supported, whether
 * a program is made and what is printed or recorded as an error. A factory seam stands in for the
 * real GLSL compiler, so the tests can see the source it was handed. The parameter tests need no
 * device: they check which names go to built-in matrix entries, how value storage grows, and that
 * lookups sort the list first.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The program the test's GLSL factory makes: remembers its source.
class FactoryProgram : public GpuProgram
{
public:
    // The kind is set here because the base class answers GetKind from it; the variant test
    // expects kKindGLSL.
    explicit FactoryProgram(std::string source) : m_Source(std::move(source)) { m_Kind = kKindGLSL; }
    void ReservedOperation() override {}
    std::string m_Source;
};

class GpuProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = SetGfxDevice(&m_Device);
        // Each call allocates a new program, which then belongs to whoever asked the device for
        // it. The variant and the error list are left untouched.
        GetGfxDeviceSeams().createGLESProgram = [](const std::string& source, Glimmer::GpuProgram&,
                                                   ShaderErrors&) -> GpuProgram* { return new FactoryProgram(source); };
    }
    void TearDown() override
    {
        SetGfxDevice(m_Previous);
        GetGfxDeviceSeams() = GfxDeviceSeams();
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
};

enum Result
{
    kNull,
    kProgram,
};

// One text under one renderer kind. The printed field is the exact output of creating the program,
// empty for silence, and a null error means that no error may be recorded.
struct PrefixCase
{
    int renderer;
    const char* text;
    bool supported;
    Result result;
    const char* printed;
    const char* error;
};

// Table rows must use this array itself: the check on the support test's output compares the
// printed pointer with it, not the characters.
const char kATI[] = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";
const char kDisabled[] = "Shader had programs with errors, disabling subshader\n";

TEST_F(GpuProgramTest, ProgramTextsByPrefixAndRendererKind)
{
    // Being supported does not mean that a program results: at kind 8 the error marker, the empty
    // text and unknown prefixes all pass the support test and still give null. The marker must
    // match as a whole, so "!!errorX" counts as unrecognized.
    const PrefixCase cases[] = {
        // The no-op device takes every text as supported but makes no program.
        {4, "!!ARBvp1.0 x", true, kNull, "", nullptr},
        {4, "!!GLES void main(){}", true, kNull, "", nullptr},
        {4, "!!ATIfs1.0", true, kNull, kATI, nullptr},
        {4, "vs_2_0", true, kNull, "", nullptr},
        {4, "", true, kNull, "", "Empty program string"},
        // OpenGL ES 1.1.
        {7, "!!GLES void main(){}", false, kNull, "", nullptr},
        {7, "!!ARBfp1.0", false, kNull, "", nullptr},
        {7, "3.0-!!ARBvp1.0", false, kNull, "", nullptr},
        {7, "!!GLSL", false, kNull, "", nullptr},
        {7, "!!ATIfs1.0 abc", false, kNull, kATI, nullptr},
        {7, "agal_ps", false, kNull, "", nullptr},
        {7, "!!error", true, kNull, kDisabled, nullptr},
        // OpenGL ES 2.0.
        {8, "!!GLES void main(){}", true, kProgram, "", nullptr},
        {8, "!!GLSL void main(){}", false, kNull, "", nullptr},
        {8, "3.0-!!ARBfp1.0", false, kNull, "", nullptr},
        {8, "sce_fp_rsx", false, kNull, "", nullptr},
        {8, "ps_dx11 x", false, kNull, "", nullptr},
        {8, "!!ATIfs1.0", false, kNull, kATI, nullptr},
        {8, "!!error", true, kNull, kDisabled, nullptr},
        {8, "!!errorX and more", true, kNull, "", "Unrecognized program string: !!errorX a ..."},
        {8, "", true, kNull, "", "Empty program string"},
        {8, "abc", true, kNull, "", "Unrecognized program string: abc ..."},
        {8, "0123456789", true, kNull, "", "Unrecognized program string: 0123456789 ..."},
        {8, "!!GLE", true, kNull, "", "Unrecognized program string: !!GLE ..."},
    };
    for (const PrefixCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << ", text '" << c.text << "'");
        m_Device.SetRendererForTests(c.renderer);
        testing::internal::CaptureStdout();
        // Output is captured separately for the support test and for creation, because the ATIfs
        // text prints in both at kinds 7 and 8.
        const bool supported = IsGpuProgramTextSupported(c.text);
        const std::string supportPrinted = testing::internal::GetCapturedStdout();
        EXPECT_EQ(supported, c.supported);
        // Only the ATIfs text prints while being tested, and only when a
        // prefix test runs.
        EXPECT_EQ(supportPrinted, c.renderer != 4 && c.printed == kATI ? kATI : "");

        ShaderErrors errors;
        testing::internal::CaptureStdout();
        Glimmer::GpuProgram variant;
        GpuProgram* program = m_Device.CreateGpuProgram(&variant, c.text, errors);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(program != nullptr, c.result == kProgram);
        if (program != nullptr)
        {
            // The six characters of "!!GLES" are cut off before the factory is called, so the
            // source begins with the space after them. The cast holds because the fixture's
            // factory makes nothing but FactoryProgram objects.
            EXPECT_EQ(static_cast<FactoryProgram*>(program)->m_Source, std::string(c.text).substr(6));
        }
        delete program;
        if (c.error == nullptr)
            EXPECT_FALSE(errors.HasErrors());
        else
        {
            ASSERT_EQ(errors.GetErrors().size(), 1u);
            // The message quotes at most ten characters of the text: "!!errorX and more" is shown
            // as "!!errorX a". The dots are added even when nothing was cut, as with "abc". Line
            // -1 means that the error belongs to no source line.
            EXPECT_EQ(errors.GetErrors().begin()->message, c.error);
            EXPECT_EQ(errors.GetErrors().begin()->line, -1);
        }
    }
}

TEST_F(GpuProgramTest, VariantOwnsTheDeviceProgram)
{
    m_Device.SetRendererForTests(8);
    ShaderErrors errors;
    // The constructor asks the installed device for the program, so the fixture's device must be
    // in place and already set to kind 8.
    Glimmer::GpuProgram* variant = new Glimmer::GpuProgram("!!GLES body", errors);
    ASSERT_NE(variant->GetGpuProgram(), nullptr);
    EXPECT_TRUE(variant->GetGpuProgram()->IsSupported());
    EXPECT_EQ(variant->GetGpuProgram()->GetKind(), GpuProgram::kKindGLSL);
    // Until SetupParameters(true) runs, indices 0 and 3 give the same parameter record; afterwards
    // they give separate ones.
    EXPECT_EQ(&variant->GetParams(0), &variant->GetParams(3));
    variant->SetupParameters(true);
    EXPECT_NE(&variant->GetParams(0), &variant->GetParams(3));
    // Destroys the heap-allocated variant together with the program it owns, so no delete follows
    // and the pointer is dead from here on.
    m_Device.DestroyGpuProgram(variant);

    // Without the GLSL factory no program is made.
    GetGfxDeviceSeams().createGLESProgram = nullptr;
    Glimmer::GpuProgram without("!!GLES body", errors);
    // A missing factory is silent: the program is null but no error is recorded, so callers have
    // to test the pointer.
    EXPECT_EQ(without.GetGpuProgram(), nullptr);
    EXPECT_FALSE(errors.HasErrors());
}

TEST(GpuProgramParametersTest, GLStateMatrixFillsItsBuiltinEntry)
{
    GpuProgramParameters params;
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        EXPECT_EQ(params.GetBuiltinMatrixParams()[i].location, -1);
    // True means the name was taken as a built-in matrix. Its location and size go into the fixed
    // table, here entry 0, and the value list and its size stay as they were.
    EXPECT_TRUE(params.AddMatrixParam(5, "glstate_matrix_mvp", 4, 4));
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusEmpty);
    EXPECT_EQ(params.GetBuiltinMatrixParams()[0].location, 5);
    EXPECT_EQ(params.GetBuiltinMatrixParams()[0].rows, 4);
    EXPECT_EQ(params.GetBuiltinMatrixParams()[0].cols, 4);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_TRUE(params.AddMatrixParam(6, "_glesNormalMatrix", 3, 3));
    EXPECT_EQ(params.GetBuiltinMatrixParams()[15].location, 6);

    // This name is not in the built-in table, so the result is false and the matrix is stored as
    // an ordinary value of 4 x 4 floats, 64 bytes.
    EXPECT_FALSE(params.AddMatrixParam(7, "_CameraToWorld", 4, 4));
    EXPECT_EQ(params.GetValuesSize(), 64);
    params.AddVectorParam(8, 4, "_Color");
    params.AddTextureParam(0, "_MainTex", kTexDim2D);
    // The size is a running total: 64 for the matrix, 16 for the four-float vector and 80 for the
    // texture.
    EXPECT_EQ(params.GetValuesSize(), 64 + 16 + 80);
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_EQ(params.GetTextureParams()[0].m_Name, FastPropertyName("_MainTex").index);
    EXPECT_EQ(params.GetTextureParams()[0].m_Dim, kTexDim2D);
}

TEST(GpuProgramParametersTest, LookupsSortLazilyBySignedID)
{
    GpuProgramParameters params;
    const FastPropertyName color("_OrvexParamColor");
    const FastPropertyName time("_Time");
    const FastPropertyName camera("_CameraToWorld");
    const FastPropertyName white("white");
    params.AddVectorParam(1, 4, color);
    params.AddVectorParam(2, 4, time);
    // The lookup itself triggers the sort, which is why the status reads sorted right after it.
    EXPECT_EQ(params.FindVectorParam(color)->m_Index, 1);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusSorted);

    // Added after a lookup: sorted in before the next one.
    const FastPropertyName tint("_OrvexParamTint");
    params.AddVectorParam(3, 3, tint);
    params.AddMatrixParam(4, "_CameraToWorld", 4, 4);
    params.AddVectorParam(5, 4, white);
    // Adding marks the list as changed without sorting it, so several adds cost one sort at the
    // next lookup.
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);
    const GpuProgramParameters::ValueParameter* found = params.FindVectorParam(tint);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_Index, 3);
    EXPECT_EQ(found->m_ColCount, 3);

    // Matrix (0x8...) and texture (0xC...) IDs are negative: they sort
    // before ordinary IDs; vector IDs (0x4...) after them.
    const GpuProgramParameters::ValueParameterArray& values = params.GetValueParams();
    ASSERT_EQ(values.size(), 5u);
    // As signed numbers 0x8... lies below 0xC..., so the matrix comes before the texture name.
    // Which of the two ordinary names has the smaller ID depends on registration, hence min and
    // max.
    const int expected[] = {camera.index, white.index, std::min(color.index, tint.index),
                            std::max(color.index, tint.index), time.index};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[UInt32(i)].m_Name, expected[i]) << i;

    EXPECT_EQ(params.FindMatrixParam(camera)->m_Index, 4);
    // A vector is never answered as a matrix, nor the other way round.
    EXPECT_EQ(params.FindMatrixParam(time), nullptr);
    EXPECT_EQ(params.FindMatrixParam(color), nullptr);
    EXPECT_EQ(params.FindVectorParam(camera), nullptr);
    // A name that was never added gives null, so callers must check the result before using it.
    EXPECT_EQ(params.FindVectorParam(FastPropertyName("_OrvexParamMissing")), nullptr);
}
} // namespace
