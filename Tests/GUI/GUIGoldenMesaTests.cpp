// GUI layers drawing over a cleared 320 × 480 screen on Mesa, compared with
// their golden images: GUI textures (nine-sliced with borders, a texture that
// is not a power of two, two overlapping elements ordered by z) on both
// devices, GUI texts in the built-in font (pixel correct with a pixel offset,
// and scaled), and screen-space texture drawing into a pixel projection.

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Support/TestPaths.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES11/MesaGLESDeviceFixture.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"

#include <functional>
#include <memory>

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 480;

template <class Traits> class GUIGoldenTest : public MesaSurfaceDeviceTest<Traits>
{
protected:
    using Base = MesaSurfaceDeviceTest<Traits>;

    // A 320 × 480 surface at scale 1.
    MainScreen TestScreen() const override
    {
        MainScreen screen;
        screen.scale = 1.0F;
        return screen;
    }

    void SetUp() override
    {
        Base::SetUp();
        ASSERT_NE(this->m_Device, nullptr);
        this->m_Device->SetViewport(0, 0, kWidth, kHeight);
        m_Scene = std::make_unique<LitTestScene>(std::string(), false);
        m_Scene->GetRenderManager().SetWindowRect(Rectf(0.0F, 0.0F, float(kWidth), float(kHeight)));
        GetScreenManager().SetCurrentSize(kWidth, kHeight);
        m_Resources = std::make_unique<PathNamePersistentManager>(0, 2);
        m_Resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
        GetBuiltinResourceManager().InitializeResources();
        Camera& camera = m_Scene->GetCamera();
        camera.SetBackgroundColor(ColorRGBAf(0.2F, 0.25F, 0.3F, 1.0F));
        AddComponentUnchecked(camera.GetGameObject(), kClassIDGUILayer, nullptr, nullptr);
    }

    void TearDown() override
    {
        if (m_Scene != nullptr)
        {
            for (InstanceID object : m_Objects)
                if (Object* live = Object::IDToPointer(object))
                    DestroyObjectImmediate(live, true);
            if (Orvex::Material* material = GUITexture::GetGUITextureMaterial())
                DestroySingleObject(material);
            GUITexture::CleanupClass();
            for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
                DestroySingleObject(Object::LookupInstanceID(resource.instanceID));
            m_Resources.reset();
            m_Scene.reset();
        }
        Base::TearDown();
    }

    // An RGBA texture whose texel (x, y) (y from the bottom row) is colour(x, y).
    Texture2D* MakeTexture(int width, int height, const std::function<ColorRGBA32(int, int)>& colour)
    {
        auto* texture =
            static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0);
        texture->GetSettings().m_FilterMode = 0;
        UInt8* pixels = texture->GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const ColorRGBA32 c = colour(x, y);
                UInt8* texel = pixels + 4 * (y * width + x);
                texel[0] = c.r;
                texel[1] = c.g;
                texel[2] = c.b;
                texel[3] = c.a;
            }
        texture->UpdateImageData();
        texture->ApplySettings();
        m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }

    // A framed panel: a 4-texel dark frame around a light centre.
    Texture2D* MakeFrameTexture()
    {
        return MakeTexture(16, 16,
                           [](int x, int y)
                           {
                               const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
                               return frame ? ColorRGBA32(40, 60, 140, 255) : ColorRGBA32(230, 220, 160, 255);
                           });
    }

    Orvex::GameObject& MakeElementObject(const char* name, const Vector3f& position, const Vector3f& scale)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name, false);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryTransform()->SetLocalPosition(position);
        gameObject->QueryTransform()->SetLocalScale(scale);
        return *gameObject;
    }

    GUITexture& AddGUITexture(const char* name, const Vector3f& position, const Rectf& inset, Texture* texture,
                              const ColorRGBAf& color = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F))
    {
        Orvex::GameObject& gameObject = MakeElementObject(name, position, Vector3f(0.0F, 0.0F, 1.0F));
        auto* element =
            static_cast<GUITexture*>(AddComponentUnchecked(gameObject, kClassIDGUITexture, nullptr, nullptr));
        element->SetTexture(texture);
        element->SetPixelInset(inset);
        element->SetColor(color);
        gameObject.Activate();
        return *element;
    }

    GUIText& AddGUIText(const char* name, const Vector3f& position, const Vector3f& scale, const std::string& text)
    {
        Orvex::GameObject& gameObject = MakeElementObject(name, position, scale);
        auto* element = static_cast<GUIText*>(AddComponentUnchecked(gameObject, kClassIDGUIText, nullptr, nullptr));
        element->SetText(text);
        gameObject.Activate();
        return *element;
    }

    // The GUI textures' picture: a nine-sliced panel whose 8-pixel borders
    // show the texture's frame at its own size, a texture of 12 × 20 texels,
    // two overlapping half-transparent squares, the red one in front by its
    // z though made first.
    void PlaceGUITextures()
    {
        GUITexture& panel = AddGUITexture("Panel", Vector3f(0.5F, 0.75F, 0.0F), Rectf(-120.0F, -40.0F, 240.0F, 80.0F),
                                          MakeFrameTexture());
        panel.SetBorders(8, 8, 8, 8);
        AddGUITexture(
            "Odd", Vector3f(0.25F, 0.4F, 0.0F), Rectf(-24.0F, -40.0F, 48.0F, 80.0F),
            MakeTexture(12, 20, [](int x, int y) { return ColorRGBA32(UInt8(20 * x), UInt8(12 * y), 200, 255); }));
        Texture2D* red = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(230, 40, 40, 255); });
        Texture2D* green = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(40, 200, 60, 255); });
        const ColorRGBAf half(1.0F, 1.0F, 1.0F, 0.6F);
        AddGUITexture("Front", Vector3f(0.7F, 0.35F, 2.0F), Rectf(-30.0F, -30.0F, 60.0F, 60.0F), red, half);
        AddGUITexture("Back", Vector3f(0.7F, 0.35F, 1.0F), Rectf(0.0F, 0.0F, 60.0F, 60.0F), green, half);
    }

    void RenderAndCompare(const std::string& area, const std::string& name)
    {
        this->m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        std::vector<uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        ASSERT_TRUE(this->m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        EXPECT_TRUE(GoldenImage::MatchesGolden(area, name, kWidth, kHeight, pixels));
    }

    std::unique_ptr<LitTestScene> m_Scene;
    std::unique_ptr<PathNamePersistentManager> m_Resources;
    std::vector<InstanceID> m_Objects;
};

using GUIGoldenGLES20Test = GUIGoldenTest<MesaDeviceTraitsGLES20>;
using GUIGoldenGLES11Test = GUIGoldenTest<MesaDeviceTraitsGLES>;

TEST_F(GUIGoldenGLES20Test, GUITexturesMatchTheirGolden)
{
    PlaceGUITextures();
    RenderAndCompare("GUI", "GUITextures");
}

TEST_F(GUIGoldenGLES11Test, GUITexturesMatchTheirGoldenOnTheFixedFunctionDevice)
{
    PlaceGUITextures();
    RenderAndCompare("GUI", "GUITextures-GLES11");
}

TEST_F(GUIGoldenGLES20Test, GUITextsMatchTheirGolden)
{
    GUIText& sharp = AddGUIText("Sharp", Vector3f(0.1F, 0.9F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F),
                                "Pixel correct text\nwith a pixel offset");
    sharp.SetPixelOffset(Vector2f(7.3F, -12.6F));
    GUIText& scaled = AddGUIText("Scaled", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(4.0F, 3.0F, 1.0F), "Scaled 42");
    scaled.SetPixelCorrect(false);
    scaled.SetAnchor(4);
    RenderAndCompare("GUI", "GUITexts");
}

TEST_F(GUIGoldenGLES20Test, DrawGUITextureMatchesItsGolden)
{
    Texture2D* frame = this->MakeFrameTexture();
    Texture2D* ramp =
        this->MakeTexture(32, 32, [](int x, int y) { return ColorRGBA32(UInt8(8 * x), UInt8(8 * y), 120, 255); });
    this->m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    // GUI coordinates: pixels from the top-left, y down.
    Matrix4x4f projection;
    projection.SetOrtho(0.0F, float(kWidth), float(kHeight), 0.0F, -1.0F, 100.0F);
    this->m_Device->SetProjectionMatrix(projection.GetPtr(), true);
    Matrix4x4f identity;
    identity.SetIdentity();
    this->m_Device->SetViewMatrix(identity.GetPtr());
    const ColorRGBA32 white(255, 255, 255, 255);
    DrawGUITexture(Rectf(20.0F, 20.0F, 120.0F, 60.0F), frame, white);
    DrawGUITexture(Rectf(20.0F, 120.0F, 280.0F, 100.0F), frame, 8, 8, 8, 8, white);
    DrawGUITexture(Rectf(180.0F, 20.0F, 100.0F, 80.0F), ramp, Rectf(0.25F, 0.25F, 0.5F, 0.5F), 0, 0, 0, 0, white,
                   nullptr);
    DrawGUITexture(Rectf(60.0F, 260.0F, 200.0F, 160.0F), ramp, Rectf(0.0F, 0.5F, 1.0F, 0.5F), 12, 12, 8, 8, white,
                   nullptr);
    std::vector<uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(this->m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
    EXPECT_TRUE(GoldenImage::MatchesGolden("GUI", "DrawGUITexture", kWidth, kHeight, pixels));
}
} // namespace
