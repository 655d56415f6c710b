/*
 * Draws through the GLES 1.1 device on Mesa and compares the pixels read back with colours worked
 * out by hand. The tests cover texture combiners, lighting, fog, meshes from vertex buffers and
 * dynamic chunks, and generated texture coordinates; the last one counts GL calls instead of
 * reading pixels. Each drawing test sets device state, draws a quad that fills the 64 x 64 target
 * and reads the image. Untransformed drawing makes the corner coordinates -1 and 1 meet the edges
 * of the target, which the expected values rely on.
 */
#include "MesaGLESDeviceFixture.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles11/DynamicGLESVBO.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <algorithm>
#include <cstring>

namespace
{
class MesaFixedFunctionTest : public MesaGLESDeviceTest
{
protected:
    void SetUp() override
    {
        MesaGLESDeviceTest::SetUp();
        // The calls below go through the device, so a base set-up that produced none has to end
        // here.
        if (m_Device == nullptr)
            return;
        UseUntransformedOpaqueDrawing();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0F, 0);
    }

    // A 1 × 1 RGBA texture of the given colour.
    TextureID MakeTexture(const uint8_t color[4])
    {
        // The caller owns the texture and deletes it. With a single texel the sampled colour does
        // not depend on the coordinates, so the expected values need only the combiner arithmetic.
        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, color, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        m_Device->SetTextureParams(texture, kTexDim2D, 0, 0, 1, false, false);
        return texture;
    }

    void FullScreenQuad(float z = 0.0F)
    {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        // White leaves the colour to whatever the test sets up, be it texture or fog, and the
        // normal faces along +z for the lighting tests.
        m_Device->ImmediateColor(1, 1, 1, 1);
        m_Device->ImmediateNormal(0, 0, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            m_Device->ImmediateTexCoordAll(0.5F, 0.5F, 0.0F);
            m_Device->ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device->ImmediateEnd();
    }

    void ExpectEverywhere(const std::vector<uint8_t>& color)
    {
        const std::vector<uint8_t> pixels = Read();
        const uint8_t* expected = color.data();
        // With the same colour inside and outside the rectangle the golden image is uniform, and
        // every pixel must match exactly. The message prints the first pixel, as a rule enough to
        // tell a wrong colour from a missing draw.
        EXPECT_EQ(pixels, Golden(expected, expected, 0, 0, 64, 64))
            << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);
    }
};

// Combiner words: argument 1 in bits 0-7, the operation in 8-15, argument 0
// in 16-23, the scale in 24-31. Sources: 0 previous, 1 texture, 2 constant,
// 3 primary colour.
uint32_t CombinerWord(int operation, int source0, int source1)
{
    // CombinerWord(1, 0, 1), previous times texture, gives 0x01000101. The scale is fixed at 1.
    return (1u << 24) | (static_cast<uint32_t>(source0) << 16) | (static_cast<uint32_t>(operation) << 8) |
           static_cast<uint32_t>(source1);
}

TEST_F(MesaFixedFunctionTest, TwoStagesCombinedByModulateAddAndInterpolation)
{
    const uint8_t half[4] = {128, 64, 255, 255};
    const uint8_t quarter[4] = {64, 64, 0, 255};
    const TextureID first = MakeTexture(half);
    const TextureID second = MakeTexture(quarter);
    struct Case
    {
        uint32_t second;
        std::vector<uint8_t> expected;
    };
    // The first stage yields (128, 64, 255). Modulated by (64, 64, 0) that is 128 x 64 / 255 = 32,
    // 64 x 64 / 255 = 16 and 0. The interpolation takes a quarter of the previous colour and three
    // quarters of the texture: 32 + 48 = 80, 16 + 48 = 64, and 63.75 rounded to 64.
    const Case cases[] = {
        // previous × texture
        {CombinerWord(1, 0, 1), {32, 16, 0, 255}},
        // previous + texture
        {CombinerWord(2, 0, 1), {192, 128, 255, 255}},
        // interpolate(previous, texture) by the constant's alpha 0.25.
        {0x01008000u | (2u << 8) | (0u << 16) | 1u, {80, 64, 64, 255}},
    };
    for (const Case& c : cases)
    {
        Glimmer::TextureBinding stages[2];
        // Operation 0 passes its source through, so the first stage hands the first texture on
        // unchanged.
        stages[0].combColor = CombinerWord(0, 1, 1);
        stages[0].combAlpha = CombinerWord(0, 1, 1);
        stages[1].combColor = c.second;
        // Alpha takes the previous value in every case, which keeps it at 255 whatever the colour
        // operation does.
        stages[1].combAlpha = CombinerWord(0, 0, 0);
        stages[1].hasConstantColor = true;
        stages[1].constantColor.SetLiteral(0.0F, 0.0F, 0.0F, 0.25F);
        TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(2, stages, nullptr, false, false);
        ASSERT_TRUE(combiners.IsValid());
        m_Device->SetTextureCombiners(combiners, nullptr);
        m_Device->SetTexture(0, first, kTexDim2D);
        m_Device->SetTexture(1, second, kTexDim2D);
        FullScreenQuad();
        ExpectEverywhere(c.expected);
        m_Device->DeleteTextureCombiners(combiners);
    }
    m_Device->DeleteTexture(first);
    m_Device->DeleteTexture(second);
}

TEST_F(MesaFixedFunctionTest, DirectionalAndSpotLightOnAMaterial)
{
    const float ambient[4] = {0, 0, 0, 1};
    const float diffuse[4] = {1, 0.5F, 0.25F, 1};
    const float black[4] = {0, 0, 0, 1};
    m_Device->SetFFLighting(true, false, 0);
    m_Device->SetAmbient(ambient);
    // Only the diffuse colour is not black, so the result is the light's diffuse term alone.
    m_Device->SetMaterial(black, diffuse, black, black, 0.0F);
    VertexLightParams light;
    // The quad's normal is +z and it comes out fully lit, so for this directional light the vector
    // gives the way the light travels. The expected colour is the material's diffuse: 0.5 and 0.25
    // of 255 round to 128 and 64.
    light.position[2] = -1.0F;
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0F;
    m_Device->SetLight(0, light);
    FullScreenQuad();
    ExpectEverywhere({255, 128, 64, 255});

    // A spot straight down the z axis from (0, 0, 1): the corners (lit per
    // vertex) lie 54.7 degrees off its axis, outside a 60-degree spot
    // (cutoff 30) and inside a 150-degree one (cutoff 75, exponent 3).
    m_Device->DisableLights(0);
    VertexLightParams spot = light;
    spot.position[2] = 1.0F;
    // A w of 1 makes the light positional, one unit in front of the quad.
    spot.position[3] = 1.0F;
    spot.spotDirection[2] = -1.0F;
    spot.spotAngle = 60.0F;
    m_Device->SetLight(0, spot);
    FullScreenQuad();
    // Black everywhere, even in the middle of the quad, which lies on the axis of the spot: the
    // colour is interpolated from four corners that are all unlit.
    ExpectEverywhere({0, 0, 0, 255});
    spot.spotAngle = 150.0F;
    m_Device->SetLight(0, spot);
    FullScreenQuad();
    // cos(54.7)^3 of the spot times the diffuse term cos(54.7): 0.111.
    ExpectEverywhere({28, 14, 7, 255});
    m_Device->SetFFLighting(false, false, 0);
}

TEST_F(MesaFixedFunctionTest, LinearAndExponentialFog)
{
    GfxFogParams fog;
    fog.color = ColorRGBAf(0, 0, 1, 1);
    fog.mode = kFogLinear;
    // The share of the object's colour is (end - distance) / (end - start) = (2 - 1) / 2. White
    // mixed half and half with blue gives 128, 128, 255.
    fog.start = 0.0F;
    fog.end = 2.0F;
    m_Device->EnableFog(fog);
    // Eye distance 1: half fog.
    FullScreenQuad(-1.0F);
    ExpectEverywhere({128, 128, 255, 255});
    fog.mode = kFogExp;
    // The density is the natural logarithm of 2, so exp(-density x 1) is one half at distance 1
    // and both fog modes must give the same picture.
    fog.density = 0.6931472F;
    m_Device->EnableFog(fog);
    FullScreenQuad(-1.0F);
    ExpectEverywhere({128, 128, 255, 255});
    // Drawing the same quad once more in plain white shows that the fog state is really gone.
    m_Device->DisableFog();
    FullScreenQuad(-1.0F);
    ExpectEverywhere({255, 255, 255, 255});
}

// A full-screen quad as a mesh: positions and colours, two triangles.
struct QuadMesh
{
    // Position and colour make 16 bytes without padding; the dynamic chunk test copies whole
    // vertices of that size.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    Vertex vertices[4] = {
        {{-1, -1, 0}, {255, 0, 0, 255}},
        {{1, -1, 0}, {255, 0, 0, 255}},
        {{1, 1, 0}, {0, 0, 255, 255}},
        {{-1, 1, 0}, {0, 0, 255, 255}},
    };
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};

    // The pointers lead into this object's own vertices, so the mesh has to outlive every read
    // through the returned data.
    VertexBufferData Data()
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(&vertices[0].position);
        data.channels[kShaderChannelVertex].stride = sizeof(Vertex);
        data.channels[kShaderChannelColor].data = reinterpret_cast<UInt8*>(&vertices[0].color);
        data.channels[kShaderChannelColor].stride = sizeof(Vertex);
        data.vertexSize = sizeof(Vertex);
        data.vertexCount = 4;
        return data;
    }
};

ChannelBinding PositionAndColor()
{
    ChannelBinding binding;
    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    binding.Bind(kShaderChannelColor, kVertexCompColor);
    return binding;
}

TEST_F(MesaFixedFunctionTest, MeshFromAGLBufferAndFromClientMemory)
{
    for (int streamMode : {0, 1})
    {
        // Clearing before each mode keeps the image of the first from passing for the second.
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0F, 0);
        QuadMesh mesh;
        VBO* vbo = m_Device->CreateVBO();
        vbo->SetStreamMode(streamMode);
        vbo->UpdateVertexData(mesh.Data());
        IndexBufferData indices;
        indices.indices = mesh.indices;
        indices.count = 6;
        vbo->UpdateIndexData(indices);
        EXPECT_EQ(vbo->IsUsingStaticBuffer(), false) << streamMode;
        vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
        const std::vector<uint8_t> image = Read();
        // Red at the bottom blends into blue at the top. The centre of row 0 lies 0.5 / 64 of the
        // way up, so it has 255 x 0.0078 = 2 of blue and 253 of red; row 63 is the mirror case.
        EXPECT_EQ(Pixel(image, 32, 0), (std::vector<uint8_t>{253, 0, 2, 255})) << streamMode;
        EXPECT_EQ(Pixel(image, 32, 63), (std::vector<uint8_t>{2, 0, 253, 255})) << streamMode;
        m_Device->DeleteVBO(vbo);
    }
}

TEST_F(MesaFixedFunctionTest, DynamicChunkOfEachRenderMode)
{
    DynamicVBO& chunk = m_Device->GetDynamicVBO();
    // The mask lists the channels the chunk's vertices hold. They are packed to 12 + 4 = 16 bytes,
    // the step used for the copies below.
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    const QuadMesh mesh;
    struct Case
    {
        DynamicVBO::RenderMode mode;
        std::vector<int> order;
        std::vector<uint16_t> indices;
    };
    // Strips need the corners in zigzag order, 0, 1, 3, 2. In the order of the outline the two
    // triangles would overlap on the right and leave the left side of the quad empty.
    const Case cases[] = {
        {DynamicVBO::kDrawIndexedTriangles, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {DynamicVBO::kDrawTriangleStrip, {0, 1, 3, 2}, {}},
        {DynamicVBO::kDrawQuads, {0, 1, 2, 3}, {}},
        {DynamicVBO::kDrawIndexedTriangleStrip, {0, 1, 3, 2}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0F, 0);
        void* vertices = nullptr;
        void* indices = nullptr;
        // The order of calls is to get the chunk, fill it, release it with the counts used, and
        // then draw.
        ASSERT_TRUE(chunk.GetChunk(mask, 4, static_cast<UInt32>(c.indices.size()), c.mode, &vertices, &indices));
        for (int i = 0; i < 4; ++i)
            std::memcpy(static_cast<uint8_t*>(vertices) + i * 16, &mesh.vertices[c.order[i]], 16);
        // The modes without indices ask for none, so nothing may be written through the index
        // pointer.
        if (!c.indices.empty())
            std::memcpy(indices, c.indices.data(), c.indices.size() * 2);
        chunk.ReleaseChunk(4, static_cast<UInt32>(c.indices.size()));
        chunk.DrawChunk(PositionAndColor(), 2);
        const std::vector<uint8_t> image = Read();
        EXPECT_EQ(Pixel(image, 32, 0), (std::vector<uint8_t>{253, 0, 2, 255})) << c.mode;
        EXPECT_EQ(Pixel(image, 32, 63), (std::vector<uint8_t>{2, 0, 253, 255})) << c.mode;
    }
}
// A full-screen quad with positions and normals leaning right, as a mesh.
struct NormalQuad
{
    // The normal has unit length, 0.36 + 0.64 = 1, and its x of 0.6 is what the sphere map case
    // turns into a texture coordinate.
    struct Vertex
    {
        float position[3];
        float normal[3];
    };
    Vertex vertices[4] = {
        {{-1, -1, 0}, {0.6F, 0, 0.8F}},
        {{1, -1, 0}, {0.6F, 0, 0.8F}},
        {{1, 1, 0}, {0.6F, 0, 0.8F}},
        {{-1, 1, 0}, {0.6F, 0, 0.8F}},
    };
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
};

TEST_F(MesaFixedFunctionTest, EyeLinearAndSphereMapTexGen)
{
    // 2 × 1 texture: red on the left half, green on the right.
    const uint8_t pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, pixels, 8, 2, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, false);
    Glimmer::TextureBinding stage;
    // The colour comes from the texture alone, so the picture shows directly which half was
    // sampled.
    stage.combColor = CombinerWord(0, 1, 1);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    m_Device->SetTextureCombiners(combiners, nullptr);

    NormalQuad quad;
    VertexBufferData data;
    data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(&quad.vertices[0].position);
    data.channels[kShaderChannelVertex].stride = sizeof(NormalQuad::Vertex);
    data.channels[kShaderChannelNormal].data = reinterpret_cast<UInt8*>(&quad.vertices[0].normal);
    data.channels[kShaderChannelNormal].stride = sizeof(NormalQuad::Vertex);
    data.vertexSize = sizeof(NormalQuad::Vertex);
    data.vertexCount = 4;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = quad.indices;
    indices.count = 6;
    vbo->UpdateIndexData(indices);
    // No texture coordinates are bound, so the sampled ones can only come from the generation
    // being tested.
    ChannelBinding binding;
    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    binding.Bind(kShaderChannelNormal, kVertexCompNormal);

    // Eye linear: the coordinates are the eye positions (x from -1 to 1),
    // halved and moved by 0.5 through the unit's matrix.
    const float toTexture[16] = {0.5F, 0, 0, 0, 0, 0.5F, 0, 0, 0, 0, 1, 0, 0.5F, 0.5F, 0, 1};
    m_Device->SetTexture(0, texture, kTexDim2D);
    m_Device->SetTextureTransform(0, kTexDim2D, 3, false, toTexture);
    vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0);
    std::vector<uint8_t> image = Read();
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    // The border falls exactly between columns 31 and 32, whose centres map to 0.492 and 0.508, on
    // either side of the middle of the texture.
    EXPECT_EQ(image, Golden(red, green, 0, 0, 32, 64));

    // Sphere map: s = 0.5 + 0.5 × normal x = 0.8, the green half.
    m_Device->SetTextureTransform(0, kTexDim2D, 1, true, nullptr);
    vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0);
    image = Read();
    // All four normals are equal, so the whole quad samples a single point and the image is
    // uniform.
    EXPECT_EQ(image, Golden(green, green, 0, 0, 64, 64));
    m_Device->DeleteVBO(vbo);
    m_Device->DeleteTextureCombiners(combiners);
    m_Device->DeleteTexture(texture);
}
} // namespace

namespace
{
// Three set-ups of combiners with one constant-colour stage (whose words the
// device already holds, so an applied set-up costs exactly its colour), the
// same pair each time or alternating with an equal copy: only the vertex-lit
// loop's flag lets the device skip the repeats, and only of the same pair.
TEST_F(MesaFixedFunctionTest, RepeatedCombinersSkippedOnlyWhileTheVertexLitLoopIsActive)
{
    ASSERT_NE(m_Device, nullptr);
    // The device asks about the loop through this hook. It is global, as is the flag, so both are
    // put back at the end of the test.
    GetGfxDeviceSeams().isVertexLitLoopActive = &IsVertexLitLoopActive;
    Glimmer::TextureBinding stage;
    stage.hasConstantColor = true;
    stage.constantColor.SetLiteral(0.25F, 0.5F, 0.75F, 1.0F);
    TextureCombinersHandle first = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    // Equal in content but a separate object, which shows that the device compares the combiners'
    // identity and not their values.
    TextureCombinersHandle copy = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    const struct
    {
        bool active;
        bool alternate;
        // When alternating, the calls set copy, first, copy. As first was applied beforehand, each
        // call differs from the one before it and costs one call even with the loop active.
        int textureEnvironmentCalls;
    } cases[] = {{false, false, 3}, {true, false, 0}, {true, true, 3}, {false, true, 3}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.active * 10 + row.alternate);
        // With the flag off this set-up is applied for certain, so every row starts with first as
        // the last combiners set. It comes before the recording is installed and is not counted.
        SetVertexLitLoopActive(false);
        m_Device->SetTextureCombiners(first, nullptr);
        SetVertexLitLoopActive(row.active);
        GlesRecording& recording = InstallGlesRecording(true);
        for (int call = 0; call < 3; ++call)
            m_Device->SetTextureCombiners(row.alternate && call % 2 == 0 ? copy : first, nullptr);
        // The prefix also matches the variants of glTexEnv with a type suffix. The count is taken
        // before the recording is removed, since it reads the recording's own list.
        const int calls = int(std::count_if(recording.calls.begin(), recording.calls.end(),
                                            [](const std::string& line) { return line.rfind("glTexEnv", 0) == 0; }));
        RemoveGlesRecording();
        EXPECT_EQ(calls, row.textureEnvironmentCalls);
    }
    SetVertexLitLoopActive(false);
    GetGfxDeviceSeams().isVertexLitLoopActive = nullptr;
    m_Device->DeleteTextureCombiners(first);
    m_Device->DeleteTextureCombiners(copy);
}
} // namespace
