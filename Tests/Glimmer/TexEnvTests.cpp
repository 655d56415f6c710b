/*
 * Exercises a texture environment from its setters to the packed record the device is fed from.
 * Scale, offset, pivot and rotation build a matrix and an identity flag; the texture comes from an
 * assignment, a named default or a per-dimension built-in; PrepareData packs all this into a
 * TexEnvData, and ApplyTexEnvData turns that record into device calls. An environment also links
 * itself into the user list of its texture, so the tests follow that list through copying,
 * rebinding and unlinking. Global seams, properties and capabilities are shared state.
 */
#include "External/glimmer/Library/TexEnv.h"

#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"

#include <cmath>
#include <cstring>

using Glimmer::TexEnv;
using Glimmer::TexEnvData;

namespace
{
class TexEnvTest : public GlimmerTest
{
protected:
    void SetUp() override
    {
        GlimmerTest::SetUp();
        // The id returned tells which dimension was asked for: a request for 2D, which is 2, gives
        // 102.
        Glimmer::GetGlimmerSeams().getBuiltinDefaultTextureID = [](int dimension) { return 100 + dimension; };
    }
    void TearDown() override
    {
        // The seam is global, so it is cleared here before the base fixture shuts down; a later
        // test would otherwise still get these made-up ids.
        Glimmer::GetGlimmerSeams().getBuiltinDefaultTextureID = nullptr;
        GlimmerTest::TearDown();
    }
};

// (u, v) through a texture matrix (column-major).
Vector2f Transform(const Matrix4x4f& m, float u, float v)
{
    // Elements 0, 1 and 4, 5 are the first two columns and 12, 13 the translation; z is taken as 0
    // and w as 1.
    return Vector2f(m[0] * u + m[4] * v + m[12], m[1] * u + m[5] * v + m[13]);
}

TEST_F(TexEnvTest, MatrixFromScaleOffsetPivotAndRotation)
{
    TexEnv env;
    env.SetScale(2.0F, 3.0F);
    env.SetOffset(0.5F, 0.25F);
    const Matrix4x4f& m = env.GetOwnMatrix();
    // Read in columns: the scale sits at 0 and 5, the offset at 12 and 13.
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0.5F, 0.25F, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    EXPECT_FALSE(env.IsIdentity());

    TexEnv rotated;
    rotated.SetPivot(0.5F, 0.5F);
    rotated.SetRotation(90.0F);
    // A quarter turn about the centre takes (u, v) to (v, 1 - u), so (1, 0) lands on (0, 0). With
    // the pivot left at the origin the second coordinate would be -u. The comparison has a
    // tolerance because the float cosine of 90 degrees is not exactly 0.
    for (const Vector2f& uv : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.25F, 0.75F)})
    {
        const Vector2f out = Transform(rotated.GetOwnMatrix(), uv.x, uv.y);
        EXPECT_NEAR(out.x, uv.y, 1e-6F);
        EXPECT_NEAR(out.y, 1.0F - uv.x, 1e-6F);
    }
    EXPECT_EQ(rotated.GetOwnMatrix()[10], 1.0F);
    EXPECT_EQ(rotated.GetOwnMatrix()[2], 0.0F);
}

TEST_F(TexEnvTest, NearIdentityValuesSnapAndKeepTheFlag)
{
    TexEnv env;
    // Differences below a millionth count as none: 1.0000005 is stored as exactly 1, while the
    // rotation of 0.001 further down is kept and clears the flag.
    env.SetScale(1.0000005F, 1.0F);
    EXPECT_EQ(env.GetScale(), Vector2f(1.0F, 1.0F));
    EXPECT_TRUE(env.IsIdentity());
    env.SetOffset(-0.0000005F, 0.0000009F);
    EXPECT_EQ(env.GetOffset(), Vector2f(0.0F, 0.0F));
    EXPECT_TRUE(env.IsIdentity());
    env.SetRotation(0.0000005F);
    EXPECT_TRUE(env.IsIdentity());
    env.SetRotation(0.001F);
    EXPECT_FALSE(env.IsIdentity());
    // Once cleared, an identity value does not set the flag again.
    env.SetRotation(0.0F);
    env.SetScale(1.0F, 1.0F);
    EXPECT_FALSE(env.IsIdentity());
    env.ResetMatrix();
    EXPECT_TRUE(env.IsIdentity());
}

TEST_F(TexEnvTest, ScaleOffsetComponentWritesFourElementsWithoutRotation)
{
    TexEnv env;
    Matrix4x4f custom;
    // Element 1 serves as a marker: a rebuild from scale and offset would overwrite the 9, a write
    // of elements 0, 5, 12 and 13 leaves it.
    custom[1] = 9.0F;
    env.SetMatrix(custom);
    // Component 0 is the x scale and component 3 the y offset; component 6, used below, is the
    // rotation in degrees.
    env.SetScaleOffsetComponent(0, 2.0F);
    env.SetScaleOffsetComponent(3, 0.5F);
    const Matrix4x4f& m = env.GetOwnMatrix();
    EXPECT_EQ(m[0], 2.0F);
    EXPECT_EQ(m[5], 1.0F);
    EXPECT_EQ(m[12], 0.0F);
    EXPECT_EQ(m[13], 0.5F);
    EXPECT_EQ(m[1], 9.0F);

    // With a rotation the whole matrix is rebuilt.
    env.SetScaleOffsetComponent(6, 180.0F);
    // The cosine of 180 degrees is -1, times the x scale of 2; the marker in element 1 is gone,
    // which proves the rebuild.
    EXPECT_NEAR(env.GetOwnMatrix()[0], -2.0F, 1e-5F);
    EXPECT_NEAR(env.GetOwnMatrix()[1], 0.0F, 1e-5F);
}

TEST_F(TexEnvTest, PrepareDataPacksTheRecord)
{
    TexEnv env;
    TestTexture texture(42, kTexDimCUBE);
    texture.m_MipBias = -0.5F;
    env.SetTexture(&texture);
    env.SetTexGen(Glimmer::kTexGenCubeReflect);
    TexEnvData data;
    // Filled with a pattern first, so that a byte PrepareData fails to write shows up in the
    // memcmp below, the two zero bytes at 14 and 15 included.
    std::memset(static_cast<void*>(&data), 0xAB, sizeof(data));
    env.PrepareData(77, nullptr, data);

    unsigned char expected[80] = {};
    const int id = 42, name = 77;
    const float bias = -0.5F;
    std::memcpy(expected, &id, 4);
    std::memcpy(expected + 4, &name, 4);
    std::memcpy(expected + 8, &bias, 4);
    // Byte 12 packs two 4-bit values, both 4 here, giving 0x44. Byte 13 is 1 while the matrix is
    // the identity, and the matrix itself starts at 16, making 80 bytes in total.
    expected[12] = 4 | (4 << 4);
    expected[13] = 1;
    const Matrix4x4f identity;
    std::memcpy(expected + 16, identity.GetPtr(), 64);
    EXPECT_EQ(std::memcmp(&data, expected, sizeof(expected)), 0);

    // A UV scale scales the matrix rows and clears the identity flag.
    env.SetUVScaleFromTexture(0.5F, 0.25F);
    env.PrepareData(77, nullptr, data);
    EXPECT_EQ(data.flags, 0);
    EXPECT_EQ(data.matrix[0], 0.5F);
    EXPECT_EQ(data.matrix[5], 0.25F);
    EXPECT_EQ(data.matrix[12], 0.0F);
}

TEST_F(TexEnvTest, PrepareDataTakesTheBuiltinDefaultTexture)
{
    struct Case
    {
        int declared;
        TextureID texture;
        int dimension;
    };
    // Declared 0 would read the default table before its start: the 2D
    // default is taken, the dimension the record gets.
    const Case cases[] = {{kTexDimAny, 105, 2}, {kTexDim2D, 102, 2}, {kTexDimCUBE, 104, 4}, {kTexDimNone, 102, 2}};
    for (const Case& c : cases)
    {
        // No texture is assigned, so the id must come from the seam set up above. Declared "any"
        // asks it for 5 and gets 105, yet the record says dimension 2.
        Glimmer::ParserTexEnv parsed;
        parsed.dimension = c.declared;
        TexEnv env(parsed);
        TexEnvData data;
        env.PrepareData(1, nullptr, data);
        EXPECT_EQ(data.textureID, c.texture) << c.declared;
        EXPECT_EQ(data.GetDimension(), c.dimension) << c.declared;
        EXPECT_EQ(env.GetTextureID(), c.texture);
    }
}

TEST_F(TexEnvTest, MatrixPropertyIsReadFromTheSheet)
{
    Glimmer::ParserTexEnv parsed;
    parsed.matrixName = "_OrvexTexMatrix";
    parsed.texGen = Glimmer::kTexGenObject;
    TexEnv env(parsed);
    // The matrix is known only once the property is read, so an environment with a matrix name
    // cannot claim the identity at construction.
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_EQ(env.GetTexGen(), Glimmer::kTexGenObject);
    Matrix4x4f matrix;
    matrix[13] = 7.0F;
    Glimmer::GetGlobalProperties()->SetMatrix(FastPropertyName("_OrvexTexMatrix"), matrix);
    TexEnvData data;
    // With null as the second argument the matrix is found in the global properties.
    env.PrepareData(1, nullptr, data);
    EXPECT_EQ(data.matrix[13], 7.0F);
    EXPECT_FALSE(data.IsIdentity());
}

TEST_F(TexEnvTest, DefaultTextureName)
{
    TestTexture builtinTexture(55, kTexDim2D), globalTexture(66, kTexDim2D);
    // The name "black" resolves to built-in environment 1, so a texture placed there is what that
    // default must give.
    m_Device.GetBuiltinParamValues().texEnvs[1]->SetTexture(&builtinTexture);
    Glimmer::GetGlobalProperties()->SetTexture(FastPropertyName("_OrvexGlobalDefault"), &globalTexture);
    struct Case
    {
        const char* defaultName;
        TextureID texture;
    };
    // "_Time" is a built-in vector: it finds no default texture rather than
    // reading the 14-entry texture table at 48.
    const Case cases[] = {{"black", 55}, {"_OrvexGlobalDefault", 66}, {"_Time", 0}, {"_OrvexNowhere", 0}, {"", 0}};
    for (const Case& c : cases)
    {
        Glimmer::ParserTexEnv parsed;
        parsed.defaultTextureName = c.defaultName;
        TexEnv env(parsed);
        // Assigning null makes the environment fall back to the default name. The fallback is
        // reported as the texture in use but not as an assigned one, hence the 0 below.
        env.SetTexture(nullptr);
        EXPECT_EQ(env.GetTextureID(), c.texture) << c.defaultName;
        EXPECT_EQ(env.GetAssignedTextureID(), 0);
    }
}

TEST_F(TexEnvTest, ApplyTexEnvDataSkipsTheTransformPastUnit7)
{
    TexEnv env;
    TestTexture texture(21, kTexDim2D);
    texture.m_MipBias = 0.5F;
    env.SetTexture(&texture);
    TexEnvData data;
    env.PrepareData(1, nullptr, data);
    // The same record goes to a unit on either side of the limit. Unit 9 still gets its texture
    // and mip bias; each SetTexture entry lists unit, id and dimension.
    ApplyTexEnvData(3, data);
    ApplyTexEnvData(9, data);
    EXPECT_EQ(m_Device.m_UnitCalls,
              (std::vector<std::string>{"SetTexture 3 21 2", "SetTextureTransform 3 0 1", "SetTextureBias 3 0.5",
                                        "SetTexture 9 21 2", "SetTextureBias 9 0.5"}));
}

TEST_F(TexEnvTest, UserListOrder)
{
    TestTexture first(1, kTexDim2D), second(2, kTexDim2D);
    TexEnv a, b;
    a.SetTexture(&first);
    b.SetTexture(&first);
    // A copy joins the list of the texture directly before its source, not at the end, which gives
    // a, copyOfB, b.
    TexEnv copyOfB(b);
    auto order = [](TestTexture& texture)
    {
        std::vector<const TexEnv*> envs;
        for (ListNode<TexEnv>& node : texture.GetTexEnvUsers())
            envs.push_back(node.GetData());
        return envs;
    };
    EXPECT_EQ(order(first), (std::vector<const TexEnv*>{&a, &copyOfB, &b}));
    // Rebinding moves to the end of the new list; no texture leaves the list
    // as it is; bare texture info leaves every list.
    a.SetTexture(&second);
    b.SetTexture(&second);
    EXPECT_EQ(order(first), (std::vector<const TexEnv*>{&copyOfB}));
    EXPECT_EQ(order(second), (std::vector<const TexEnv*>{&a, &b}));
    a.SetTexture(nullptr);
    EXPECT_EQ(order(second), (std::vector<const TexEnv*>{&a, &b}));
    b.SetTextureInfo(9, 0.5F, 0.5F);
    EXPECT_EQ(order(second), (std::vector<const TexEnv*>{&a}));
    EXPECT_EQ(b.GetTextureID(), 9);
    EXPECT_EQ(b.GetUVScale(), Vector2f(0.5F, 0.5F));
    // b already left its list through SetTextureInfo, so only the two that are still linked are
    // taken out.
    a.Unlink();
    copyOfB.Unlink();
}

TEST_F(TexEnvTest, SetTextureWritesTexelSizes)
{
    TexEnv env;
    TestTexture texture(30, kTexDim2D, 256, 128);
    Vector4f texelSize;
    // The texel size is written twice, to the caller's vector and to built-in vector 63, as
    // 1/width, 1/height, width, height.
    env.SetTexture(&texture, &texelSize, 63);
    const Vector4f expected(1.0F / 256.0F, 1.0F / 128.0F, 256.0F, 128.0F);
    EXPECT_EQ(texelSize, expected);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().vectors[63], expected);
    env.Unlink();
}

TEST_F(TexEnvTest, DimensionSupportFollowsTheCapabilities)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global; the copy is put back at the end, which is reached even when a
    // check fails because the EXPECT macros do not return.
    const GraphicsCaps saved = caps;
    caps.has3DTextures = false;
    caps.hasCubeMaps = true;
    EXPECT_FALSE(IsTextureDimensionSupported(kTexDim3D));
    EXPECT_TRUE(IsTextureDimensionSupported(kTexDimCUBE));
    caps.has3DTextures = true;
    caps.hasCubeMaps = false;
    EXPECT_TRUE(IsTextureDimensionSupported(kTexDim3D));
    EXPECT_FALSE(IsTextureDimensionSupported(kTexDimCUBE));
    for (int dimension : {0, 1, 2, 5})
        EXPECT_TRUE(IsTextureDimensionSupported(dimension));
    caps = saved;
}

TEST(TextureBindingTest, Defaults)
{
    Glimmer::TextureBinding binding;
    // Name ids start at -1 rather than 0, so an unset name differs from an id of 0.
    EXPECT_EQ(binding.texEnvName, -1);
    EXPECT_EQ(binding.matrixName, -1);
    EXPECT_EQ(binding.combColor, 0x01010000u);
    EXPECT_EQ(binding.combAlpha, 0x01050004u);
    EXPECT_EQ(binding.constantColor.nameID, -1);
    EXPECT_EQ(binding.constantColor.w.val, 0.0F);
    EXPECT_FALSE(binding.hasConstantColor);
}
} // namespace
