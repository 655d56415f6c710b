/*
 * Tests the library's start-up and shutdown and how shader values are resolved. InitializeGlimmer
 * creates the global property sheet and default texture environments and enters its functions in
 * the engine and device seams, through which a GfxDevice then reaches the library. The value tests
 * put properties in a sheet and read them back through FloatVal, VectorVal and the device.
 */
#include "External/glimmer/Library/GlimmerLibrary.h"

#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderValues.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"

#include <climits>

namespace
{
TEST_F(GlimmerTest, InitializeIsIdempotentAndFillsTheSeams)
{
    Glimmer::PropertySheet* global = Glimmer::GetGlobalProperties();
    ASSERT_NE(global, nullptr);
    // A value other than the start-up one, so that a second InitializeGlimmer that reset the limit
    // would be noticed.
    Glimmer::GetGlobalMaximumShaderLOD() = 300;
    Glimmer::InitializeGlimmer();
    EXPECT_EQ(Glimmer::GetGlobalProperties(), global);
    EXPECT_EQ(Glimmer::GetGlobalMaximumShaderLOD(), 300);
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
    {
        const Glimmer::TexEnv* env = Glimmer::GetDefaultTexEnv(dimension);
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->GetTexDim(), dimension);
        EXPECT_EQ(env->GetDeclaredDimension(), dimension);
        EXPECT_EQ(env->GetTextureID(), 0);
    }
    EXPECT_EQ(Glimmer::GetDefaultTexEnv(6), nullptr);
    EXPECT_EQ(GetEngineSeams().initializeShaderPropertySystem, &Glimmer::InitializeGlimmer);
    EXPECT_EQ(GetGfxDeviceSeams().getGlobalSheet(), global);
    for (Glimmer::TexEnv* env : m_Device.GetBuiltinParamValues().texEnvs)
        EXPECT_NE(env, nullptr);
    // A device made after registration gets its environments at once.
    GfxDeviceNull later;
    for (Glimmer::TexEnv* env : later.GetBuiltinParamValues().texEnvs)
        EXPECT_NE(env, nullptr);

    // After a real cleanup the next start begins afresh: the limit is INT_MAX again, not the 300
    // set above.
    Glimmer::CleanupGlimmer();
    EXPECT_EQ(Glimmer::GetGlobalProperties(), nullptr);
    Glimmer::InitializeGlimmer();
    EXPECT_EQ(Glimmer::GetGlobalMaximumShaderLOD(), INT_MAX);
}

TEST_F(GlimmerTest, StartupNamesAreInternedInOrder)
{
    // The first start-up of the process interned them before anything else
    // could, so their ordinary IDs rise in the listed order.
    const char* const names[] = {"_GrabTexture",    "_Cutoff",         "_MainTex",
                                 "_maxDistanceSqr", "_CameraPosition", "_TerrainTreeLightColors3"};
    // Below any valid index, so the first name passes too. Each later one must then be strictly
    // greater than its predecessor.
    int previous = -1;
    for (const char* name : names)
    {
        const FastPropertyName id(name);
        EXPECT_FALSE(id.IsBuiltin()) << name;
        EXPECT_GT(id.index, previous) << name;
        previous = id.index;
    }
}

TEST_F(GlimmerTest, ValuesResolveLiteralsOrProperties)
{
    Glimmer::PropertySheet* sheet = new Glimmer::PropertySheet();
    const FastPropertyName cutoff("_Cutoff"), color("_Color");
    sheet->SetFloat(cutoff, 0.25F);
    sheet->SetVector(color, Vector4f(1, 2, 3, 4));
    // This is the slot the built-in _Time reads. A FloatVal bound to a vector takes its first
    // component, hence the 5 expected below.
    m_Device.GetBuiltinParamValues().vectors[48] = Vector4f(5, 6, 7, 8);

    EXPECT_EQ(Glimmer::FloatVal(0.5F).Get(sheet), 0.5F);
    Glimmer::FloatVal property(0.5F);
    // Binding a property takes precedence over the literal but doesn't erase it: Get returns 0.25
    // from the sheet while val stays 0.5.
    property.SetProperty(cutoff.index);
    EXPECT_EQ(property.Get(sheet), 0.25F);
    EXPECT_EQ(property.val, 0.5F);
    EXPECT_EQ(Glimmer::FloatVal(0.0F, FastPropertyName("_Time").index).Get(sheet), 5.0F);

    Glimmer::VectorVal vector;
    vector.SetLiteral(1, 0, 0, 1);
    // Components resolve one by one, so y comes from the sheet and the others stay literal.
    // SetProperty on the whole vector further down replaces this mix with the four components of
    // _Color.
    vector.y.SetProperty(cutoff.index);
    float out[4];
    vector.Get(sheet, out);
    EXPECT_EQ(Vector4f(out[0], out[1], out[2], out[3]), Vector4f(1, 0.25F, 0, 1));
    vector.SetProperty(color.index);
    vector.Get(sheet, out);
    EXPECT_EQ(Vector4f(out[0], out[1], out[2], out[3]), Vector4f(1, 2, 3, 4));

    // The device reads ordinary properties through the library.
    EXPECT_EQ(m_Device.GetSheetFloat(sheet, cutoff.index), 0.25F);
    EXPECT_EQ(m_Device.GetSheetVector(sheet, color.index), Vector4f(1, 2, 3, 4));
    // The sheet was made with new and is given up through Release, so it must not be used after
    // this.
    sheet->Release();
}
} // namespace
