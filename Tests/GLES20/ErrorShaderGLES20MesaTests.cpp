/*
 * Draws one triangle with the default shader's first pass on a real ES 2 device and checks that it
 * comes out magenta on a black background. The fixture adds the object model to the device and
 * takes the shaders down before the device, because their cleanup goes through it. The test
 * applies the pass, draws in immediate mode and reads the pixels back.
 */
#include "GlslMesaFixture.h"

#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

namespace
{
const uint8_t kClearBlack[4] = {0, 0, 0, 255};
const uint8_t kMagenta[4] = {255, 0, 255, 255};

// The shader asset on the real ES 2 device: what a material without a
// usable shader draws with.
class ErrorShaderMesaTest : public GlslMesaTest
{
protected:
    void SetUp() override
    {
        GlslMesaTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        InitializeObjectModelForTests();
        ClearFixedFunctionPrograms();
        m_Device->SetViewport(0, 0, 64, 64);
    }
    void TearDown() override
    {
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        // Deletes the error shader's combiners through the device.
        Shader::Cleanup();
        // Unbinds the shaders, so none is still set on the device when the program cache is
        // emptied.
        m_Device->SetShaders(nullptr, nullptr, nullptr);
        ClearFixedFunctionPrograms();
        GlslMesaTest::TearDown();
    }
};
} // namespace

TEST_F(ErrorShaderMesaTest, ErrorShaderPassDrawsMagenta)
{
    Shader* shader = Shader::GetDefault();
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(Shader::GetErrorShader(), nullptr);
    ASSERT_EQ(shader->GetShader(), Shader::GetErrorShader());
    Glimmer::PropertySheet* sheet = shader->MakeProperties();
    ASSERT_NE(sheet, nullptr);

    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    EXPECT_NE(shader->ApplyPass(0, 0, sheet), nullptr);
    // The lower left half of the 64 × 64 corner.
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateVertex(-1.0F, -1.0F, 0.0F);
    m_Device->ImmediateVertex(1.0F, -1.0F, 0.0F);
    m_Device->ImmediateVertex(-1.0F, 1.0F, 0.0F);
    m_Device->ImmediateEnd();
    const std::vector<uint8_t> pixels = Read();
    sheet->Release();

    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Pixel centres on the hypotenuse fall to the rasterizer's tie rule.
            if (x + y == 63)
                continue;
            // With the diagonal left out, sums up to 62 lie inside the triangle and sums from 64
            // lie outside: (0, 0) is magenta and (63, 63) is black.
            const uint8_t* expected = x + y < 63 ? kMagenta : kClearBlack;
            mismatches += std::equal(expected, expected + 4, pixels.begin() + (y * 64 + x) * 4) ? 0 : 1;
        }
    // One count gives one message, where a check per pixel could print 4032 of them.
    EXPECT_EQ(mismatches, 0);
    // Shows the colour that was really drawn, which the count cannot.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), std::vector<uint8_t>(kMagenta, kMagenta + 4));
}
