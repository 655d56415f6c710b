/*
 * Draws small shapes on a 64 × 64 surface through the device and compares the pixels read back
 * with golden images, to check which program a draw uses and what state reaches it. Most shapes go
 * through immediate mode in clip coordinates; one test draws from a vertex buffer, and the last
 * records the uniform uploads of BeforeDrawCall instead of drawing. Device state stays set from
 * one draw to the next, so a test sets or resets what its next draw depends on. The cache of
 * fixed-function programs is shared too and is emptied around each test, because some tests count
 * its entries.
 */
#include "GlslMesaFixture.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <cstdio>
#include <map>

namespace
{
// Expected pixels as RGBA bytes. kBlack equals the clear colour used by Cleared and DrawRect, so
// it stands for pixels that were not drawn.
const uint8_t kBlack[4] = {0, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};
const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kBlue[4] = {0, 0, 255, 255};

// Draws through the whole path on Mesa: state set through the device, the
// vertices through immediate mode, BeforeDrawCall choosing the program.
class MesaDrawTest : public GlslMesaTest
{
protected:
    // Emptying the cache here makes the program counts in the tests start from zero, whatever ran
    // before.
    void SetUp() override
    {
        GlslMesaTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        ClearFixedFunctionPrograms();
        m_Device->SetViewport(0, 0, 64, 64);
    }
    // Unselects the test's program before the cache is emptied and the base fixture takes the
    // device down.
    void TearDown() override
    {
        m_Device->SetShaders(nullptr, nullptr, nullptr);
        ClearFixedFunctionPrograms();
        GlslMesaTest::TearDown();
    }

    // Clears colour, depth and stencil; a caller that wants just the clear can ignore the returned
    // pixels.
    std::vector<uint8_t> Cleared()
    {
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        return Read();
    }

    // The pixels [x0, x1) × [y0, y1) in clip space as two triangles, a strip
    // or a quad, in the current colour.
    void Rect(GfxPrimitiveType type, int x0, int y0, int x1, int y1)
    {
        // Pixel edges map to clip space by x / 32 - 1 on the 64-pixel surface: 16 becomes -0.5 and
        // 48 becomes 0.5. Edges lie between pixel centres, so coverage is exact.
        const float l = x0 / 32.0F - 1.0F, r = x1 / 32.0F - 1.0F, b = y0 / 32.0F - 1.0F, t = y1 / 32.0F - 1.0F;
        // The corner order depends on the primitive: a strip zigzags between bottom and top, while
        // a quad goes round the outline. Swapping the two orders would draw a bow tie.
        const float triangles[6][2] = {{l, b}, {r, b}, {r, t}, {l, b}, {r, t}, {l, t}};
        const float strip[4][2] = {{l, b}, {r, b}, {l, t}, {r, t}};
        const float quad[4][2] = {{l, b}, {r, b}, {r, t}, {l, t}};
        // Any type other than triangles or quads falls through to the strip order. The type must
        // match the one given to ImmediateBegin.
        const float(*corners)[2] = type == kPrimitiveTriangles ? triangles : type == kPrimitiveQuads ? quad : strip;
        const int count = type == kPrimitiveTriangles ? 6 : 4;
        for (int i = 0; i < count; ++i)
            m_Device->ImmediateVertex(corners[i][0], corners[i][1], 0.0F);
    }

    // Clears, draws the pixels [16, 48)² in one colour and returns the whole surface. The colour
    // shows in the result only if the current state uses vertex colours, which several tests
    // exploit by passing a colour that must not appear.
    std::vector<uint8_t> DrawRect(GfxPrimitiveType type, const float color[4])
    {
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Device->ImmediateBegin(type);
        m_Device->ImmediateColor(color[0], color[1], color[2], color[3]);
        Rect(type, 16, 16, 48, 48);
        m_Device->ImmediateEnd();
        return Read();
    }

    // Joins both stages into one text, as the program class expects, with an #ifdef selecting the
    // stage. The caller owns the result and must keep it alive while the device draws with it.
    std::unique_ptr<Glimmer::GpuProgram> MakeGlsl(const std::string& vertex, const std::string& fragment)
    {
        ShaderErrors errors;
        auto variant = std::make_unique<Glimmer::GpuProgram>(
            "!!GLES#ifdef VERTEX\n" + vertex + "\n#endif\n#ifdef FRAGMENT\n" + fragment + "\n#endif\n", errors);
        EXPECT_EQ(errors.GetCount(), 0);
        return variant;
    }
};

const float kGreenColor[4] = {0.0F, 1.0F, 0.0F, 1.0F};

TEST_F(MesaDrawTest, ImmediatePrimitivesDrawTheirGoldenImages)
{
    // The three primitive types must cover identical pixels, so one golden image serves them all.
    const std::vector<uint8_t> square = Golden(kGreen, kBlack, 16, 16, 48, 48);
    EXPECT_EQ(DrawRect(kPrimitiveTriangles, kGreenColor), square);
    EXPECT_EQ(DrawRect(kPrimitiveTriangleStripDeprecated, kGreenColor), square);
    EXPECT_EQ(DrawRect(kPrimitiveQuads, kGreenColor), square);

    // A line along the middle of row 32 from pixel 16 to pixel 48.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    m_Device->ImmediateBegin(kPrimitiveLines);
    m_Device->ImmediateColor(0.0F, 1.0F, 0.0F, 1.0F);
    // Aims at the centre of row 32: 32.5 / 32 - 1 = 0.015625. A line on the row's edge could land
    // in either neighbouring row.
    const float y = 32.5F / 32.0F - 1.0F;
    m_Device->ImmediateVertex(-0.5F, y, 0.0F);
    m_Device->ImmediateVertex(0.5F, y, 0.0F);
    m_Device->ImmediateEnd();
    // The upper bounds are exclusive, so this is one row of 32 pixels.
    EXPECT_EQ(Read(), Golden(kGreen, kBlack, 16, 32, 48, 33));
}

TEST_F(MesaDrawTest, FixedColourFogAndAlphaTestDrawTheirGoldenImages)
{
    // Vertex colours absent: the device's colour paints the quad.
    m_Device->SetVertexColorsPresent(false);
    // DrawRect still passes green; red in the result shows that the vertex colour was ignored.
    const float red[4] = {1.0F, 0.0F, 0.0F, 1.0F};
    m_Device->SetColor(red);
    EXPECT_EQ(DrawRect(kPrimitiveQuads, kGreenColor), Golden(kRed, kBlack, 16, 16, 48, 48));
    m_Device->SetVertexColorsPresent(true);

    // Linear fog ending before the eye: every vertex (distance at most 0.71)
    // is entirely in the fog.
    GfxFogParams fog;
    // The linear factor is (end - distance) / (end - start). At distance 0.71 that is -1.71 / 9 =
    // -0.19, which clamps to 0 and leaves pure fog colour.
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F);
    fog.start = -10.0F;
    fog.end = -1.0F;
    m_Device->EnableFog(fog);
    EXPECT_EQ(DrawRect(kPrimitiveQuads, kGreenColor), Golden(kBlue, kBlack, 16, 16, 48, 48));
    m_Device->DisableFog();

    // Alpha Greater 0.5: the left half (alpha 0.25) is discarded.
    GfxBlendState blend;
    // Both rectangles go into one Begin/End pair with different alphas, so the test is decided per
    // fragment: 0.25 > 0.5 fails and leaves the clear colour, while 1.0 passes.
    blend.alphaTest = kFuncGreater;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5F);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(0.0F, 1.0F, 0.0F, 0.25F);
    Rect(kPrimitiveQuads, 16, 16, 32, 48);
    m_Device->ImmediateColor(0.0F, 1.0F, 0.0F, 1.0F);
    Rect(kPrimitiveQuads, 32, 16, 48, 48);
    m_Device->ImmediateEnd();
    EXPECT_EQ(Read(), Golden(kGreen, kBlack, 32, 16, 48, 48));
}

TEST_F(MesaDrawTest, GlslProgramAndItsFogVariantDrawThroughTheDevice)
{
    // Answers red for whatever vector is asked of the sheet, so _Color is red and differs from the
    // green vertex colour passed below.
    GetGfxDeviceSeams().getSheetVector = [](const Glimmer::PropertySheet*, int)
    { return Vector4f(1.0F, 0.0F, 0.0F, 1.0F); };
    auto variant = MakeGlsl("attribute vec4 _glesVertex;\nvoid main()\n{\n    gl_Position = _glesVertex;\n}\n",
                            "uniform lowp vec4 _Color;\nvoid main()\n{\n    gl_FragColor = _Color;\n}\n");
    // The variant holds both stages, so it is given once and the other arguments stay null.
    m_Device->SetShaders(variant.get(), nullptr, nullptr);
    EXPECT_EQ(DrawRect(kPrimitiveTriangles, kGreenColor), Golden(kRed, kBlack, 16, 16, 48, 48));
    GfxFogParams fog;
    // With the range reversed, a vertex at z = 0 gets (0 - 0) / (0 - 5) = 0, which is all fog.
    // Green therefore comes from the fog colour, not from _Color.
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F);
    fog.start = 5.0F;
    fog.end = 0.0F;
    m_Device->EnableFog(fog);
    EXPECT_EQ(DrawRect(kPrimitiveTriangles, kGreenColor), Golden(kGreen, kBlack, 16, 16, 48, 48));
    // Neither draw fell back to a generated fixed-function program; the fogged one used a variant
    // of the GLSL program.
    EXPECT_EQ(GetFixedFunctionProgramCount(), 0u);
}

TEST_F(MesaDrawTest, MeshInABufferWithAndWithoutItsColourChannel)
{
    // Positions and colours of the pixels [16, 48)², as a mesh hands them over.
    float positions[12] = {-0.5F, -0.5F, 0.0F, 0.5F, -0.5F, 0.0F, 0.5F, 0.5F, 0.0F, -0.5F, 0.5F, 0.0F};
    // Four green vertices. The device colour is set to red below, so the result tells which source
    // of colour was used.
    UInt8 colors[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    const UInt16 indices[6] = {0, 1, 2, 2, 3, 0};
    VertexBufferData data;
    // The channels point at the local arrays above, which stay in scope until the end of the test.
    data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(positions);
    data.channels[kShaderChannelColor].data = colors;
    data.vertexCount = 4;
    GLES2VBO vbo;
    vbo.UpdateVertexData(data);
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    vbo.UpdateIndexData(indexData);
    const float red[4] = {1.0F, 0.0F, 0.0F, 1.0F};
    m_Device->SetColor(red);

    ChannelBinding withColor;
    withColor.Bind(kShaderChannelVertex, kVertexCompVertex);
    withColor.Bind(kShaderChannelColor, kVertexCompColor);
    ChannelBinding positionOnly;
    positionOnly.Bind(kShaderChannelVertex, kVertexCompVertex);
    // The same buffer is drawn twice. Leaving the colour channel out of the binding must fall back
    // to the device colour, although the buffer still holds colours.
    for (const auto& [binding, expected] : {std::pair{&withColor, kGreen}, std::pair{&positionOnly, kRed}})
    {
        Cleared();
        vbo.DrawVBO(*binding, 0, 6, false, 2, 0, 4, 0);
        EXPECT_EQ(Read(), Golden(expected, kBlack, 16, 16, 48, 48));
    }
    // One program for drawing with vertex colours and one without, counted from the empty cache
    // left by SetUp.
    EXPECT_EQ(GetFixedFunctionProgramCount(), 2u);
}

// A 1 × 1 texture of one colour, sampled nearest.
GLuint SolidTexture(GfxDeviceGLES20& device, const uint8_t rgba[4])
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // glTexImage2D fills whichever texture is bound, so the device binds the new name first. The
    // caller owns the name and deletes it.
    device.SetTexture(0, static_cast<TextureID>(name), kTexDim2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    device.SetTextureParams(static_cast<TextureID>(name), kTexDim2D, 0, 1, 1, false, false);
    return name;
}

TEST_F(MesaDrawTest, TexturesThroughOneAndTwoModulatingUnits)
{
    // Yellow times cyan is (1·0, 1·1, 0·1) = green, a colour that neither texture gives alone, so
    // the second pass shows that both units took part.
    const uint8_t yellow[4] = {255, 255, 0, 255};
    const uint8_t cyan[4] = {0, 255, 255, 255};
    const uint8_t kYellow[4] = {255, 255, 0, 255};
    const GLuint first = SolidTexture(*m_Device, yellow);
    const GLuint second = SolidTexture(*m_Device, cyan);
    // Texture times the previous result (the vertex colour on unit 0).
    Glimmer::TextureBinding stages[2];
    for (Glimmer::TextureBinding& stage : stages)
    {
        stage.combColor = 0x01010100u;
        stage.combAlpha = 0x01010100u;
    }
    // White vertices leave the product of the textures unchanged.
    const float white[4] = {1.0F, 1.0F, 1.0F, 1.0F};
    for (int units = 1; units <= 2; ++units)
    {
        SCOPED_TRACE(units);
        TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(units, stages, nullptr, true, false);
        ASSERT_TRUE(combiners.IsValid());
        m_Device->SetTextureCombiners(combiners, nullptr);
        m_Device->SetTexture(0, static_cast<TextureID>(first), kTexDim2D);
        if (units == 2)
            m_Device->SetTexture(1, static_cast<TextureID>(second), kTexDim2D);
        // One coordinate for all units is enough, since a 1 × 1 texture has the same colour
        // everywhere.
        m_Device->ImmediateTexCoordAll(0.5F, 0.5F, 0.0F);
        EXPECT_EQ(DrawRect(kPrimitiveQuads, white), Golden(units == 1 ? kYellow : kGreen, kBlack, 16, 16, 48, 48));
        m_Device->DeleteTextureCombiners(combiners);
    }
    glDeleteTextures(1, &first);
    glDeleteTextures(1, &second);
}

TEST_F(MesaDrawTest, DirectionalAndSpotLightsOnALitMaterial)
{
    // Diffuse green strong enough to saturate wherever the light reaches.
    const float zero[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    const float diffuse[4] = {0.0F, 2.0F, 0.0F, 1.0F};
    // Only the diffuse term can be non-zero, and ambient light is off as well, so a quad the light
    // misses comes out black.
    m_Device->SetMaterial(zero, diffuse, zero, zero, 0.0F);
    m_Device->SetAmbient(zero);
    m_Device->SetFFLighting(true, false, 0);
    // Without this the green vertex colour given to DrawRect could make an unlit quad look lit.
    m_Device->SetVertexColorsPresent(false);
    // The quad faces +z, so light must travel towards -z to reach its front.
    m_Device->ImmediateNormal(0.0F, 0.0F, 1.0F);

    struct Case
    {
        const char* what;
        int type;
        float position[3];
        // The 170 degree cone reaches 85 degrees from its axis. A corner at (0.5, 0.5, 0) is about
        // 35 degrees off the axis seen from (0, 0, 1), well inside.
        float spotAngle;
        bool lit;
    };
    const Case cases[] = {
        // A directional light's position is the direction it shines along.
        {"directional towards the quad", 1, {0.0F, 0.0F, -1.0F}, -1.0F, true},
        {"directional from behind", 1, {0.0F, 0.0F, 1.0F}, -1.0F, false},
        {"wide spot in front", 0, {0.0F, 0.0F, 1.0F}, 170.0F, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexLightParams light;
        light.type = c.type;
        std::copy(c.position, c.position + 3, light.position);
        // As in OpenGL, w = 0 makes the vector a direction and w = 1 a point.
        light.position[3] = c.type == 1 ? 0.0F : 1.0F;
        light.spotDirection[2] = -1.0F;
        light.spotAngle = c.spotAngle;
        light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0F;
        m_Device->SetLight(0, light);
        m_Device->DisableLights(1);
        const std::vector<uint8_t> pixels = DrawRect(kPrimitiveQuads, kGreenColor);
        // Byte offset of pixel (32, 32): (32 · 64 + 32) · 4 = 8320. It serves just the failure
        // message.
        const uint8_t* centre = &pixels[(32 * 64 + 32) * 4];
        EXPECT_EQ(pixels, Golden(c.lit ? kGreen : kBlack, kBlack, 16, 16, 48, 48))
            << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]) << " " << int(centre[3]);
    }
}

// Column-major 4 × 4 with the diagonal d and the translation t.
std::vector<float> Affine(float d0, float d1, float d2, float t0, float t1, float t2)
{
    // Each group of four is a column, so the translation sits at indices 12 to 14.
    return {d0, 0, 0, 0, 0, d1, 0, 0, 0, 0, d2, 0, t0, t1, t2, 1};
}

// Checks the order of uniform uploads before a draw and the values that arrive, by recording the
// GL calls and then reading the uniforms back from the driver.
TEST_F(MesaDrawTest, MatricesAndPendingPropertiesReachTheBoundProgram)
{
    // Every uniform feeds gl_Position, because a linker may drop one that has no effect and its
    // location would then be -1. The product itself has no meaning.
    const char* vertex =
        "attribute vec4 _glesVertex;\n"
        "uniform mat4 glstate_matrix_modelview0, glstate_matrix_projection, _Object2World,\n"
        "  _World2Object, glstate_matrix_transpose_modelview0, glstate_matrix_invtrans_modelview0,\n"
        "  glstate_matrix_texture0, glstate_matrix_texture1, glstate_matrix_texture2,\n"
        "  glstate_matrix_texture3, glstate_matrix_texture4, _M;\n"
        "uniform mat3 _glesNormalMatrix;\n"
        "uniform float _A; uniform vec2 _B; uniform vec3 _C;\n"
        "void main()\n{\n  gl_Position = glstate_matrix_modelview0 * glstate_matrix_projection *\n"
        "    _Object2World * _World2Object * glstate_matrix_transpose_modelview0 *\n"
        "    glstate_matrix_invtrans_modelview0 * glstate_matrix_texture0 * glstate_matrix_texture1 *\n"
        "    glstate_matrix_texture2 * glstate_matrix_texture3 * glstate_matrix_texture4 * _M * _glesVertex +\n"
        "    vec4(_glesNormalMatrix * _C, _A + _B.x + _B.y);\n}\n";
    auto variant = MakeGlsl(vertex, "void main()\n{\n    gl_FragColor = vec4(1.0);\n}\n");
    GlslGpuProgramGLES20& glsl = *static_cast<GlslGpuProgramGLES20*>(variant->GetGpuProgram());
    const uint32_t program = glsl.GetGLProgram(0);
    ASSERT_NE(program, 0u);

    // World diag(2, 4, 6) moved by (1, 2, 3), identity view: world-view is the world.
    const std::vector<float> world = Affine(2, 4, 6, 1, 2, 3);
    m_Device->SetWorldMatrix(world.data());
    m_Device->SetNormalizationBackface(kNormalizationScale, false);
    m_Device->SetInverseScale(0.5F);
    const std::vector<float> identity = Affine(1, 1, 1, 0, 0, 0);
    // Sphere map, eye linear, cube reflection and an unknown mode.
    const int texGens[4] = {1, 3, 4, 9};
    // Units 0 to 3 get one mode each. Unit 4 is left alone on purpose, since its matrix is checked
    // too.
    for (int unit = 0; unit < 4; ++unit)
    {
        m_Device->SetTexture(unit, 0, kTexDim2D);
        m_Device->SetTextureTransform(unit, kTexDim2D, texGens[unit], false, identity.data());
    }
    m_Device->SetShaders(variant.get(), nullptr, nullptr);

    FastPropertyName a("_A"), b("_B"), c("_C"), m("_M"), absent("_Absent");
    // The last number is the offset into values: _A takes 1 float at 0, _B 2 at 1, _C 3 at 3 and
    // _M 16 from 6 on. _Absent is not in the program and must cause no upload.
    const MaterialPropertyEntry entries[] = {
        {a.index, 1, 0}, {b.index, 1, 1}, {c.index, 1, 3}, {m.index, 4, 6}, {absent.index, 1, 0}};
    std::vector<float> values = {7, 8, 9, 10, 11, 12};
    values.insert(values.end(), world.begin(), world.end());
    MaterialPropertyLists lists;
    lists.entries = entries;
    lists.entryCount = 5;
    lists.values = values.data();
    lists.valueCount = static_cast<int>(values.size());
    m_Device->SetMaterialProperties(lists);

    // Listed in the order in which the uploads are expected, since the comparison below depends on
    // it.
    const char* uniformNames[] = {"glstate_matrix_modelview0",
                                  "glstate_matrix_projection",
                                  "glstate_matrix_transpose_modelview0",
                                  "glstate_matrix_invtrans_modelview0",
                                  "_Object2World",
                                  "_World2Object",
                                  "_glesNormalMatrix",
                                  "glstate_matrix_texture0",
                                  "glstate_matrix_texture1",
                                  "glstate_matrix_texture2",
                                  "glstate_matrix_texture3",
                                  "glstate_matrix_texture4",
                                  "_A",
                                  "_B",
                                  "_C",
                                  "_M"};
    // Recording starts just before BeforeDrawCall, so calls made by the setup stay out of the log.
    // The calls still reach the driver, as the values read back below show.
    InstallGlesRecording(true);
    m_Device->BeforeDrawCall(false);
    // The log holds locations, so this map turns them back into names.
    std::map<int, std::string> names;
    for (const char* name : uniformNames)
        names[glGetUniformLocation(program, name)] = name;
    std::vector<std::string> uploads;
    for (const std::string& call : GetGlesRecording()->calls)
        if (call.rfind("glUniform", 0) == 0)
        {
            // The location is the first argument, the number right after the opening bracket.
            const int location = std::atoi(call.c_str() + call.find('(') + 1);
            uploads.push_back(call.substr(0, call.find('(')) + " " + names[location]);
        }
    RemoveGlesRecording();
    // The pending properties are used up by the draw preparation.
    EXPECT_TRUE(m_Device->GetState().propertyEntries.empty());

    const char* kinds[] = {"4", "4", "4", "4", "4", "4", "3", "4", "4", "4", "4", "4", "1", "2", "3", "4"};
    std::vector<std::string> expected;
    // The first twelve and the last are matrices: i = 6 gives "glUniformMatrix3fv
    // _glesNormalMatrix" and i = 13 gives "glUniform2fv _B".
    for (int i = 0; i < 16; ++i)
        expected.push_back(std::string(i == 15 || i < 12 ? "glUniformMatrix" : "glUniform") + kinds[i] + "fv " +
                           uniformNames[i]);
    // After the sheet's own values: the built-in matrices in their order
    // (no MVP in this program), then the pending properties.
    ASSERT_GE(uploads.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(uploads.end() - 16, uploads.end()), expected);
    EXPECT_TRUE(Logged("Unknown TexGen mode 9"));

    const auto uniform = [&](const char* name, int count)
    {
        // Filled with -1 so that an element the driver did not write stands out. Sixteen floats
        // hold the largest uniform, a 4 × 4 matrix.
        std::vector<float> out(16, -1.0F);
        glGetUniformfv(program, glGetUniformLocation(program, name), out.data());
        out.resize(static_cast<size_t>(count));
        return out;
    };
    EXPECT_EQ(uniform("glstate_matrix_modelview0", 16), world);
    EXPECT_EQ(uniform("_Object2World", 16), world);
    EXPECT_EQ(uniform("glstate_matrix_transpose_modelview0", 16),
              (std::vector<float>{2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 6, 3, 0, 0, 0, 1}));
    // Upper 3 × 3 halved (inverse scale 0.5), then inverted.
    const std::vector<float> world2Object = uniform("_World2Object", 16);
    // The halved diagonal (1, 2, 3) inverts to (1, 1/2, 1/3), and the translation becomes -(1/1,
    // 2/2, 3/3) = (-1, -1, -1).
    const std::vector<float> expectedW2O = Affine(1, 0.5F, 1 / 3.0F, -1, -1, -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(world2Object[i], expectedW2O[i], 1e-6F) << i;
    // The same scaling applies to the normal matrix: (2, 4, 6) · 0.5 = (1, 2, 3).
    EXPECT_EQ(uniform("_glesNormalMatrix", 9), (std::vector<float>{1, 0, 0, 0, 2, 0, 0, 0, 3}));
    // Sphere map: s = 0.5 / 2; S × R = diag(0.5, 1, 0) moved by (0.5, 0.5, 0).
    EXPECT_EQ(uniform("glstate_matrix_texture0", 16), Affine(0.5F, 1, 0, 0.5F, 0.5F, 0));
    // Eye linear: the world-view.
    EXPECT_EQ(uniform("glstate_matrix_texture1", 16), world);
    // Cube: world-view columns over |first world column| = 2, no translation.
    EXPECT_EQ(uniform("glstate_matrix_texture2", 16), Affine(1, 2, 3, 0, 0, 0));
    // An unknown mode gets the identity, and so does unit 4, not in use.
    EXPECT_EQ(uniform("glstate_matrix_texture3", 16), identity);
    EXPECT_EQ(uniform("glstate_matrix_texture4", 16), identity);
    // The pending values arrive from their offsets in the list, and _M keeps its column order.
    EXPECT_EQ(uniform("_A", 1), std::vector<float>{7});
    EXPECT_EQ(uniform("_B", 2), (std::vector<float>{8, 9}));
    EXPECT_EQ(uniform("_C", 3), (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(uniform("_M", 16), world);
}
} // namespace
