// GUI layers drawing over a cleared 320 × 480 screen on Mesa, compared with
// their golden images: GUI textures (nine-sliced with borders, a texture that
// is not a power of two, two overlapping elements ordered by z) on both
// devices, GUI texts in the built-in font (pixel correct with a pixel offset,
// and scaled), screen-space texture drawing into a pixel projection, and GUI
// styles drawn in a repaint inside pushed clip rectangles on both devices.

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Support/TestPaths.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Input/InputEvent.h"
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
// The viewport, the camera's window rectangle, the screen manager and the captures all use this
// one size, so a capture holds 320 * 480 * 4 = 614400 bytes.
constexpr int kWidth = 320;
constexpr int kHeight = 480;

// The device traits pick the device, so the same drawing code makes its picture on either one. The
// helpers record what they create in m_Objects, and TearDown destroys it from there. Inherited
// members need this-> because the base class depends on Traits.
template <class Traits> class GUIGoldenTest : public MesaSurfaceDeviceTest<Traits>
{
protected:
    using Base = MesaSurfaceDeviceTest<Traits>;

    // A 320 × 480 surface at scale 1.
    MainScreen TestScreen() const override
    {
        // Only the scale is set. The size stays at what a new MainScreen holds, so that default
        // has to agree with kWidth and kHeight.
        MainScreen screen;
        screen.scale = 1.0F;
        return screen;
    }

    void SetUp() override
    {
        Base::SetUp();
        // A failed assertion returns from SetUp here and leaves m_Scene null. GoogleTest still
        // calls TearDown then, which tests m_Scene before it touches the GUI globals.
        ASSERT_NE(this->m_Device, nullptr);
        this->m_Device->SetViewport(0, 0, kWidth, kHeight);
        m_Scene = std::make_unique<LitTestScene>(std::string(), false);
        m_Scene->GetRenderManager().SetWindowRect(Rectf(0.0F, 0.0F, float(kWidth), float(kHeight)));
        GetScreenManager().SetCurrentSize(kWidth, kHeight);
        // The persistent manager and its path remap have to stand before InitializeResources,
        // because the built-in font and GUI shaders are found through the remapped path.
        m_Resources = std::make_unique<PathNamePersistentManager>(0, 2);
        m_Resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
        GetBuiltinResourceManager().InitializeResources();
        Camera& camera = m_Scene->GetCamera();
        camera.SetBackgroundColor(ColorRGBAf(0.2F, 0.25F, 0.3F, 1.0F));
        // RenderFrame reaches the GUI textures and GUI texts through this layer on the camera. The
        // style and DrawGUITexture tests never render the scene and draw straight to the device.
        AddComponentUnchecked(camera.GetGameObject(), kClassIDGUILayer, nullptr, nullptr);
    }

    void TearDown() override
    {
        // Null when SetUp stopped early, in which case none of the objects below were made.
        if (m_Scene != nullptr)
        {
            // The list holds instance IDs, not pointers, so an object that has already been
            // destroyed resolves to null and is skipped instead of being destroyed twice.
            for (InstanceID object : m_Objects)
                if (Object* live = Object::IDToPointer(object))
                    DestroyObjectImmediate(live, true);
            if (Orvex::Material* material = GUITexture::GetGUITextureMaterial())
                DestroySingleObject(material);
            // Flushed while the built-in font still exists, since the built-in resources are
            // destroyed further down.
            TextMeshGenerator2::Flush();
            // The getters make a missing material on demand, so a test that drew no styles can
            // create them here just to destroy them. The list is filled by all three calls before
            // the first material is destroyed.
            for (Orvex::Material* material : {GetGUIBlendMaterial(), GetGUIBlitMaterial(), GetGUIClipTextMaterial()})
                if (material != nullptr)
                    DestroySingleObject(material);
            // The clip stack and the built-in textures are global. Each is removed only if
            // DrawStyles made it, so one that was there before the test is left for its owner.
            if (m_OwnsClipStack)
                DeleteGUIClipStack();
            if (m_OwnsBuiltinTextures)
                ResetBuiltinTexturesForTests();
            GUITexture::CleanupClass();
            // The built-in resources go before the persistent manager they were loaded through,
            // and the scene after both. The base class ends last, mirroring the order in SetUp.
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
        // The object is filled in a fixed order: Reset, then storage of the right size, then the
        // texels, and last the upload and the sampling settings.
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
                // Four bytes per texel and rows without padding, bottom row first. In the 12 × 20
                // texture, texel (3, 2) starts at byte 4 * (2 * 12 + 3) = 108.
                UInt8* texel = pixels + 4 * (y * width + x);
                texel[0] = c.r;
                texel[1] = c.g;
                texel[2] = c.b;
                texel[3] = c.a;
            }
        // The loop wrote only to the texture's own memory; this call passes the texels on, so it
        // has to follow the last write. ApplySettings does the same for the filter mode set above.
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
                               // Texels 4 to 11 on each axis are the centre, 8 × 8 in all. Texel
                               // (3, 7) is frame and (4, 7) is centre.
                               const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
                               return frame ? ColorRGBA32(40, 60, 140, 255) : ColorRGBA32(230, 220, 160, 255);
                           });
    }

    // Makes the object without activating it. The callers add the component, set its properties
    // and call Activate last, so the element becomes active only when it is complete. TearDown
    // destroys the object, so callers keep no ownership.
    Orvex::GameObject& MakeElementObject(const char* name, const Vector3f& position, const Vector3f& scale)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name, false);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryTransform()->SetLocalPosition(position);
        gameObject->QueryTransform()->SetLocalScale(scale);
        return *gameObject;
    }

    // The position is a fraction of the screen and the inset a pixel rectangle around that point.
    // The x and y scale are 0, so the size on screen comes from the inset alone.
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

    // Unlike the textures, a text takes a scale from the caller, which matters once pixel correct
    // drawing is switched off.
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
        // (0.5, 0.75) of 320 × 480 is the pixel (160, 360), counted from the bottom left. The
        // inset then spans x 40 to 280 and y 320 to 400.
        GUITexture& panel = AddGUITexture("Panel", Vector3f(0.5F, 0.75F, 0.0F), Rectf(-120.0F, -40.0F, 240.0F, 80.0F),
                                          MakeFrameTexture());
        // Borders of 8 on a 16-texel texture meet in its middle, so each corner slice holds the
        // 4-texel frame and 4 texels of the centre colour, while the stretched part in between
        // samples at the middle.
        panel.SetBorders(8, 8, 8, 8);
        // The inset of 48 × 80 shows each texel as 4 × 4 pixels. The largest channel values are 20
        // * 11 = 220 and 12 * 19 = 228, so neither cast to UInt8 wraps.
        AddGUITexture(
            "Odd", Vector3f(0.25F, 0.4F, 0.0F), Rectf(-24.0F, -40.0F, 48.0F, 80.0F),
            MakeTexture(12, 20, [](int x, int y) { return ColorRGBA32(UInt8(20 * x), UInt8(12 * y), 200, 255); }));
        Texture2D* red = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(230, 40, 40, 255); });
        Texture2D* green = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(40, 200, 60, 255); });
        // Partly transparent, so the blended colour in the overlap depends on which square is
        // drawn last and a wrong z order changes the picture.
        const ColorRGBAf half(1.0F, 1.0F, 1.0F, 0.6F);
        // Both squares hang on the pixel (224, 168). This one spans -30 to 30 around it and the
        // green one 0 to 60, which leaves an overlap of 30 × 30 pixels.
        AddGUITexture("Front", Vector3f(0.7F, 0.35F, 2.0F), Rectf(-30.0F, -30.0F, 60.0F, 60.0F), red, half);
        AddGUITexture("Back", Vector3f(0.7F, 0.35F, 1.0F), Rectf(0.0F, 0.0F, 60.0F, 60.0F), green, half);
    }

    void RenderAndCompare(const std::string& area, const std::string& name)
    {
        // Black differs from the background colour given to the camera in SetUp, so an area the
        // camera failed to fill would show in the comparison.
        this->m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        std::vector<uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        ASSERT_TRUE(this->m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        EXPECT_TRUE(GoldenImage::MatchesGolden(area, name, kWidth, kHeight, pixels));
    }

    // Widens each char to one UTF-16 unit, which is right for ASCII only; a multi-byte UTF-8
    // character would come out as several units. The units stay in m_Texts until the test ends.
    // When m_Texts grows, the inner vectors are moved and their buffers keep their addresses, so
    // earlier strings still point at valid data.
    UTF16String Text(const std::string& text)
    {
        m_Texts.emplace_back(text.begin(), text.end());
        const std::vector<UInt16>& units = m_Texts.back();
        return UTF16String(units.data(), int(units.size()));
    }

    // A style with a framed background of the given colours in every state
    // and light text.
    GUIStyle MakeStyle(ColorRGBA32 frame, ColorRGBA32 centre)
    {
        GUIStyle style;
        style.InitNative();
        // The edge is 2 texels wide and the centre covers texels 2 to 5, matching the 2-texel
        // border set below, so nine-slicing keeps the edge unstretched.
        Texture2D* background = MakeTexture(8, 8,
                                            [=](int x, int y)
                                            {
                                                const bool edge = x < 2 || y < 2 || x >= 6 || y >= 6;
                                                return edge ? frame : centre;
                                            });
        // All eight states share one texture, so no state lacks a background and falls back to
        // another. A caller that wants to tell states apart replaces single backgrounds
        // afterwards.
        for (GUIStyleAppearance* state : {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                                          &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused})
        {
            state->background = background;
            state->textColor = ColorRGBAf(1.0F, 1.0F, 0.9F, 1.0F);
        }
        style.m_Border = GUIInsets{2, 2, 2, 2};
        // The insets are in the order left, right, top, bottom: 3 pixels at the sides and 2 above
        // and below the content.
        style.m_Padding = GUIInsets{3, 3, 2, 2};
        return style;
    }

    // Every feature of a GUI style once, in a repaint of the clip stack: the
    // picture the styles golden images hold.
    void DrawStyles()
    {
        // Made only when missing, with a flag that tells TearDown to delete it again. The built-in
        // textures below follow the same rule.
        if (GetGUIClipPtr() == nullptr)
        {
            CreateGUIClipStack();
            m_OwnsClipStack = true;
        }
        if (GetWhiteTexture() == nullptr)
        {
            InitializeBuiltinTextures();
            m_OwnsBuiltinTextures = true;
        }
        // The enabled flag and the GUI colour are global, so they are set here instead of relying
        // on what an earlier test left behind.
        SetGUIEnabled(true);
        SetGUIColor(ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F));
        this->m_Device->Clear(kGfxClearAll, ColorRGBAf(0.1F, 0.1F, 0.12F, 1.0F), 1.0F, 0);
        InputEvent event;
        event.type = InputEvent::kRepaint;
        GUIClip& clip = GetGUIClip();
        // Opens the clip stack for a repaint. The End call at the bottom closes it, and each Push
        // in between has its Pop before the next part draws.
        clip.Begin(event, InputEvent::kRepaint);
        const Vector2f none(0.0F, 0.0F);

        // A nine-sliced background grown by its overflow, beside one style
        // drawn normal, hovered, active and focused, a distinct background each.
        GUIStyle panel = MakeStyle(ColorRGBA32(40, 60, 140, 255), ColorRGBA32(230, 220, 160, 255));
        // The rectangle (16, 14, 120, 40) therefore gets a background of (10, 10, 132, 48): 6 more
        // pixels at each side and 4 more above and below.
        panel.m_Overflow = GUIInsets{6, 6, 4, 4};
        panel.m_Border = GUIInsets{2, 2, 2, 2};
        panel.m_Normal.textColor = ColorRGBAf(0.1F, 0.1F, 0.3F, 1.0F);
        panel.Draw(Rectf(16.0F, 14.0F, 120.0F, 40.0F), Text("Overflow"), nullptr, false, false, false, false);
        // MakeStyle gave all states the same grey background. The three replacements below make
        // hover, active and focused distinct, and normal keeps the grey one.
        GUIStyle states = MakeStyle(ColorRGBA32(90, 90, 90, 255), ColorRGBA32(60, 60, 60, 255));
        states.m_Hover.background = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(40, 160, 60, 255); });
        states.m_Active.background = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(40, 70, 200, 255); });
        states.m_Focused.background = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(200, 170, 30, 255); });
        states.m_Alignment = 4;
        states.Draw(Rectf(150.0F, 10.0F, 38.0F, 22.0F), Text("N"), nullptr, false, false, false, false);
        states.Draw(Rectf(192.0F, 10.0F, 38.0F, 22.0F), Text("H"), nullptr, true, false, false, false);
        // The flags are hover, active, on and focused. Hover is passed along with active, because
        // the active appearance is chosen only while the style is also hovered.
        states.Draw(Rectf(234.0F, 10.0F, 38.0F, 22.0F), Text("A"), nullptr, true, true, false, false);
        states.Draw(Rectf(276.0F, 10.0F, 38.0F, 22.0F), Text("F"), nullptr, false, false, false, true);

        // A text at each of the nine alignments.
        GUIStyle cell = MakeStyle(ColorRGBA32(70, 70, 80, 255), ColorRGBA32(45, 45, 55, 255));
        for (int code = 0; code < 9; ++code)
        {
            cell.m_Alignment = code;
            // The remainder picks the column and the quotient the row. Code 5 is column 2 of row
            // 1, so its cell starts at (214, 98).
            cell.Draw(Rectf(10.0F + 102.0F * float(code % 3), 64.0F + 34.0F * float(code / 3), 96.0F, 30.0F),
                      Text("Ab"), nullptr, false, false, false, false);
        }

        // Image left, above and only.
        Texture2D* image = MakeTexture(8, 8,
                                       [](int x, int y) {
                                           return ((x / 2 + y / 2) % 2) != 0 ? ColorRGBA32(230, 60, 60, 255)
                                                                             : ColorRGBA32(240, 240, 240, 255);
                                       });
        const int positions[] = {GUIStyle::kImageLeft, GUIStyle::kImageAbove, GUIStyle::kImageOnly};
        for (int i = 0; i < 3; ++i)
        {
            // The alignment loop left code 8 in the style. Code 4 centres the content in all three
            // image cells.
            cell.m_Alignment = 4;
            cell.m_ImagePosition = positions[i];
            cell.Draw(Rectf(10.0F + 102.0F * float(i), 170.0F, 96.0F, 44.0F), Text("Img"), image, false, false, false,
                      false);
        }
        // The styles below are copies of this one, so the last image position of the loop must not
        // reach them; with image only they would lose their text. Alignment 4 stays, and each copy
        // sets its own.
        cell.m_ImagePosition = GUIStyle::kImageLeft;

        // A word-wrapped text, and a text clipped by its content rectangle.
        GUIStyle wrapped = cell;
        wrapped.m_Alignment = 0;
        wrapped.m_WordWrap = true;
        wrapped.Draw(Rectf(10.0F, 222.0F, 110.0F, 56.0F), Text("A word wrapped text over lines"), nullptr, false, false,
                     false, false);
        GUIStyle clipped = cell;
        clipped.m_Alignment = 3;
        clipped.m_TextClipping = 1;
        // The padding leaves a content rectangle of (129, 236, 78, 26). The clip is narrowed only
        // when the content overflows, so the text has to be wider than 78 pixels for the cut to
        // show.
        clipped.Draw(Rectf(126.0F, 234.0F, 84.0F, 30.0F), Text("Clipped by its content"), nullptr, false, false, false,
                     false);

        // A style cut by a pushed clip rectangle on every side, and one inside
        // an empty clip rectangle.
        clip.Push(event, InputEvent::kRepaint, Rectf(226.0F, 232.0F, 70.0F, 36.0F), none, none, false);
        // Coordinates count from the pushed rectangle's corner. With its overflow the panel spans
        // x -36 to 106 and y -10 to 54, past all four sides of the 70 × 36 clip.
        panel.Draw(Rectf(-30.0F, -6.0F, 130.0F, 56.0F), Text("Cut by the clip"), nullptr, false, false, false, false);
        clip.Pop(event, InputEvent::kRepaint);
        // The clip has a width of 0 while the panel drawn in it is 16 × 36, so whatever appears to
        // the right of x = 300 in this row got past an empty clip.
        clip.Push(event, InputEvent::kRepaint, Rectf(300.0F, 232.0F, 0.0F, 36.0F), none, none, false);
        panel.Draw(Rectf(0.0F, 0.0F, 16.0F, 36.0F), Text("E"), nullptr, false, false, false, false);
        clip.Pop(event, InputEvent::kRepaint);

        // The GUI colour tint and the disabled half alpha.
        SetGUIColor(ColorRGBAf(1.0F, 0.4F, 0.4F, 1.0F));
        panel.Draw(Rectf(10.0F, 290.0F, 140.0F, 36.0F), Text("Tinted"), image, false, false, false, false);
        // The tint is global and would colour the disabled panel too, so white is restored first
        // and the two effects stay apart.
        SetGUIColor(ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F));
        SetGUIEnabled(false);
        panel.Draw(Rectf(170.0F, 290.0F, 140.0F, 36.0F), Text("Disabled"), image, false, false, false, false);
        SetGUIEnabled(true);

        // A selection over two lines with its cursor, and a composition
        // underline over two lines.
        GUIStyle field = cell;
        field.m_Alignment = 0;
        const ColorRGBAf cursor(1.0F, 1.0F, 1.0F, 1.0F);
        const ColorRGBAf selection(0.3F, 0.5F, 1.0F, 0.6F);
        // Index 9 is the f of "from" and index 22 the t of "there". The newline is at 18, so the
        // selection covers the end of the first line and the start of the second.
        field.DrawWithTextSelection(Rectf(10.0F, 340.0F, 300.0F, 60.0F), Text("Selected from here\nto there"), nullptr,
                                    false, false, false, true, false, 9, 22, cursor, selection);
        // The flag before the indices marks a composition. Indices 2 to 20 run from the m of
        // "Composed" up to the n of "lines", across the newline at 13.
        field.DrawWithTextSelection(Rectf(10.0F, 408.0F, 300.0F, 60.0F), Text("Composed over\ntwo lines"), nullptr,
                                    false, false, false, true, true, 2, 20, cursor, selection);
        clip.End(InputEvent::kRepaint);
    }

    // Takes the frame as it stands. The styles were drawn straight to the device, so rendering the
    // scene first, as RenderAndCompare does, would draw the camera's frame over them.
    void CaptureAndCompare(const std::string& name)
    {
        std::vector<uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        ASSERT_TRUE(this->m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        EXPECT_TRUE(GoldenImage::MatchesGolden("GUI", name, kWidth, kHeight, pixels));
    }

    std::unique_ptr<LitTestScene> m_Scene;
    std::unique_ptr<PathNamePersistentManager> m_Resources;
    // Textures and game objects in the order they were made, which is also the order TearDown
    // destroys them in.
    std::vector<InstanceID> m_Objects;
    std::vector<std::vector<UInt16>> m_Texts;
    bool m_OwnsClipStack = false;
    bool m_OwnsBuiltinTextures = false;
};

using GUIGoldenGLES20Test = GUIGoldenTest<MesaDeviceTraitsGLES20>;
using GUIGoldenGLES11Test = GUIGoldenTest<MesaDeviceTraitsGLES>;

TEST_F(GUIGoldenGLES20Test, GUITexturesMatchTheirGolden)
{
    PlaceGUITextures();
    RenderAndCompare("GUI", "GUITextures");
}

// Draws the same elements as the GLES 2.0 test but compares with a golden image of its own, so a
// change to PlaceGUITextures affects both images.
TEST_F(GUIGoldenGLES11Test, GUITexturesMatchTheirGoldenOnTheFixedFunctionDevice)
{
    PlaceGUITextures();
    RenderAndCompare("GUI", "GUITextures-GLES11");
}

TEST_F(GUIGoldenGLES20Test, GUITextsMatchTheirGolden)
{
    GUIText& sharp = AddGUIText("Sharp", Vector3f(0.1F, 0.9F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F),
                                "Pixel correct text\nwith a pixel offset");
    // The text lands on (39.3, 419.4), which is 32 + 7.3 and 432 - 12.6. The fractions are
    // deliberate input: they make the picture depend on how pixel correct text is placed between
    // pixels.
    sharp.SetPixelOffset(Vector2f(7.3F, -12.6F));
    GUIText& scaled = AddGUIText("Scaled", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(4.0F, 3.0F, 1.0F), "Scaled 42");
    // With pixel correct off, the object's scale of 4 × 3 takes part in the size of the text, and
    // unequal factors make a mix-up of the axes visible.
    scaled.SetPixelCorrect(false);
    scaled.SetAnchor(4);
    RenderAndCompare("GUI", "GUITexts");
}

TEST_F(GUIGoldenGLES20Test, GUIStylesMatchTheirGolden)
{
    DrawStyles();
    CaptureAndCompare("GUIStyles");
}

TEST_F(GUIGoldenGLES11Test, GUIStylesMatchTheirGoldenOnTheFixedFunctionDevice)
{
    DrawStyles();
    CaptureAndCompare("GUIStyles-GLES11");
}

TEST_F(GUIGoldenGLES20Test, DrawGUITextureMatchesItsGolden)
{
    Texture2D* frame = this->MakeFrameTexture();
    // The largest channel value is 8 * 31 = 248, so the ramp does not wrap. Red grows to the right
    // and green upwards, which lets the picture show which part of the texture was sampled.
    Texture2D* ramp =
        this->MakeTexture(32, 32, [](int x, int y) { return ColorRGBA32(UInt8(8 * x), UInt8(8 * y), 120, 255); });
    this->m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    // GUI coordinates: pixels from the top-left, y down.
    Matrix4x4f projection;
    // Left 0, right 320, bottom 480, top 0. Passing the height as the bottom is what turns the y
    // axis downwards.
    projection.SetOrtho(0.0F, float(kWidth), float(kHeight), 0.0F, -1.0F, 100.0F);
    this->m_Device->SetProjectionMatrix(projection.GetPtr(), true);
    Matrix4x4f identity;
    // With an identity view, the rectangles below go into the projection unchanged as pixels.
    identity.SetIdentity();
    this->m_Device->SetViewMatrix(identity.GetPtr());
    const ColorRGBA32 white(255, 255, 255, 255);
    // Without borders the whole texture is stretched: the 4-texel frame becomes 30 pixels wide at
    // the sides and 15 high at the top and bottom. The next call draws the same texture
    // nine-sliced for contrast.
    DrawGUITexture(Rectf(20.0F, 20.0F, 120.0F, 60.0F), frame, white);
    DrawGUITexture(Rectf(20.0F, 120.0F, 280.0F, 100.0F), frame, 8, 8, 8, 8, white);
    // The source rectangle is in texture fractions. 0.25 to 0.75 of 32 texels is texels 8 to 23 on
    // both axes, and borders of 0 stretch that part evenly.
    DrawGUITexture(Rectf(180.0F, 20.0F, 100.0F, 80.0F), ramp, Rectf(0.25F, 0.25F, 0.5F, 0.5F), 0, 0, 0, 0, white,
                   nullptr);
    // Nine-slices part of a texture: y from 0.5 to 1 is rows 16 to 31, so the borders are measured
    // inside the source rectangle and not from the edge of the whole texture.
    DrawGUITexture(Rectf(60.0F, 260.0F, 200.0F, 160.0F), ramp, Rectf(0.0F, 0.5F, 1.0F, 0.5F), 12, 12, 8, 8, white,
                   nullptr);
    std::vector<uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(this->m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
    EXPECT_TRUE(GoldenImage::MatchesGolden("GUI", "DrawGUITexture", kWidth, kHeight, pixels));
}
} // namespace
