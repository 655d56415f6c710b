// The GUI clip stack over a recording null device and a 320 × 480 screen:
// the entries, the mouse rewrite, the projection, the clip-texture matrix
// and the clip texture.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 480;

// Compares exactly, element by element, which suits matrices that were copied or set but not ones
// that differ by rounding.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int index = 0; index < 16; ++index)
    {
        if (a[index] != b[index])
            return false;
    }
    return true;
}

class GUIClipTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Device.SetCallLog(&m_Calls);
        InitScreenManager();
        GetScreenManager().SetCurrentSize(kScreenWidth, kScreenHeight);
        CreateGUIClipStack();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. The log is detached while m_Calls still exists, so the
        // base tear-down cannot write into it through the device.
        DeleteGUIClipStack();
        ReleaseScreenManager();
        m_Device.SetCallLog(nullptr);
        TextureTest::TearDown();
    }

    // The type is mouse-down unless a test overwrites it before Begin.
    static InputEvent MouseAt(float x, float y, float deltaX = 0.0F, float deltaY = 0.0F)
    {
        InputEvent event;
        event.type = InputEvent::kMouseDown;
        event.mousePosition = Vector2f(x, y);
        event.delta = Vector2f(deltaX, deltaY);
        return event;
    }

    int Count(const char* call) const
    {
        // The whole text has to match, so the argument is the bare method name and a longer name
        // that starts the same way is not counted.
        return int(std::count(m_Calls.begin(), m_Calls.end(), std::string("GfxDevice::") + call));
    }

    // The pixel (from the top left) the loaded projection sends a local
    // point to.
    Vector2f PixelOf(const Vector2f& local) const
    {
        // Multiplies the column-major matrix by (x, y, 0, 1); with z at 0 the elements 8 to 11
        // drop out. The view matrix is left out, as the repaint test checks that it is the
        // identity.
        const Matrix4x4f projection(m_Device.GetProjectionMatrix());
        const float x = projection[0] * local.x + projection[4] * local.y + projection[12];
        const float y = projection[1] * local.x + projection[5] * local.y + projection[13];
        const float w = projection[3] * local.x + projection[7] * local.y + projection[15];
        // Maps −1..1 to pixels, with y flipped because pixels count from the top: x / w = 0 gives
        // 160, and y / w = 1 gives 0.
        return Vector2f((x / w + 1.0F) * 0.5F * kScreenWidth, (1.0F - y / w) * 0.5F * kScreenHeight);
    }

    const Matrix4x4f& ClipTextureMatrix()
    {
        int index = -1;
        EXPECT_TRUE(IsBuiltinOtherMatrixParamName("_GUIClipTextureMatrix", &index));
        // The reference leads into the device's own values, so a caller that keeps it sees what a
        // later SetGUIClipRect writes.
        return m_Device.GetBuiltinParamValues().matrices[index];
    }

    static void ExpectRect(const Rectf& actual, const Rectf& expected)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
        EXPECT_FLOAT_EQ(actual.width, expected.width);
        EXPECT_FLOAT_EQ(actual.height, expected.height);
    }

    std::vector<std::string> m_Calls;
};

TEST_F(GUIClipTest, TheRootLeavesPointsAloneAndPushesCutAndScrollIntoLocalCoordinates)
{
    GUIClip& clip = GetGUIClip();
    InputEvent event = MouseAt(50.0F, 30.0F, 5.0F, 5.0F);
    clip.Begin(event, event.type);
    EXPECT_EQ(clip.Clip(Vector2f(123.0F, -7.0F)), Vector2f(123.0F, -7.0F));
    // The root's rectangle runs from −10000 to 30000 on both axes, far past the 320 × 480 screen.
    EXPECT_EQ(clip.GetVisibleRect(), Rectf(-10000.0F, -10000.0F, 40000.0F, 40000.0F));
    EXPECT_EQ(event.mousePosition, Vector2f(50.0F, 30.0F));
    EXPECT_TRUE(clip.GetEnabled());

    clip.Push(event, event.type, Rectf(10.0F, 10.0F, 100.0F, 50.0F), Vector2f(), Vector2f(), false);
    ExpectRect(clip.GetEntries().back().clipRect, Rectf(10.0F, 10.0F, 100.0F, 50.0F));
    // The new origin is subtracted: 50 − 10 and 30 − 10. The delta is a difference of two
    // positions, so moving the origin leaves it alone.
    EXPECT_EQ(event.mousePosition, Vector2f(40.0F, 20.0F));
    EXPECT_EQ(event.delta, Vector2f(5.0F, 5.0F));
    EXPECT_EQ(clip.Unclip(Vector2f(1.0F, 2.0F)), Vector2f(11.0F, 12.0F));
    EXPECT_EQ(clip.Unclip(Rectf(1.0F, 2.0F, 3.0F, 4.0F)), Rectf(11.0F, 12.0F, 3.0F, 4.0F));

    // A child reaching left of its parent: cut at the parent, the cut part
    // taken up by the scroll so the local origin stays put.
    clip.Push(event, event.type, Rectf(-20.0F, 0.0F, 30.0F, 10.0F), Vector2f(), Vector2f(), false);
    // On the screen the child would run from 10 − 20 = −10 to 20. Cutting it at 10 leaves a width
    // of 10, and the scroll of −20 keeps the local origin at −10. The mouse at 50 therefore reads
    // 60, and the visible part starts at local 20.
    const GUIClipEntry& child = clip.GetEntries().back();
    EXPECT_FLOAT_EQ(child.clipRect.x, 10.0F);
    EXPECT_FLOAT_EQ(child.clipRect.width, 10.0F);
    EXPECT_FLOAT_EQ(child.scrollOffset.x, -20.0F);
    EXPECT_FLOAT_EQ(child.totalScrollOffset.x, -20.0F);
    EXPECT_EQ(event.mousePosition, Vector2f(60.0F, 20.0F));
    EXPECT_EQ(clip.GetVisibleRect(), Rectf(20.0F, 0.0F, 10.0F, 10.0F));

    // Entirely outside its parent: empty, and no mouse position is inside.
    clip.Push(event, event.type, Rectf(200.0F, 0.0F, 10.0F, 10.0F), Vector2f(), Vector2f(), false);
    EXPECT_EQ(clip.GetEntries().back().clipRect.width, 0.0F);
    EXPECT_FALSE(clip.GetEnabled());
    // A pop rewrites the event for the entry that is now on top, so after two of them the first
    // push is in force again.
    clip.Pop(event, event.type);
    clip.Pop(event, event.type);
    EXPECT_EQ(event.mousePosition, Vector2f(40.0F, 20.0F));
    EXPECT_TRUE(clip.GetEnabled());
}

TEST_F(GUIClipTest, ARenderOffsetResetStartsFromThePushedRectangle)
{
    GUIClip& clip = GetGUIClip();
    InputEvent event = MouseAt(0.0F, 0.0F);
    clip.Begin(event, event.type);
    clip.Push(event, event.type, Rectf(10.0F, 20.0F, 100.0F, 50.0F), Vector2f(3.0F, 4.0F), Vector2f(1.0F, 2.0F), true);
    // Rectangle origin, scroll and render offset are added: 10 + 3 + 1 = 14 and 20 + 4 + 2 = 26.
    // The next push asks for no reset and inherits this sum.
    EXPECT_EQ(clip.GetEntries().back().renderOffset, Vector2f(14.0F, 26.0F));
    clip.Push(event, event.type, Rectf(0.0F, 0.0F, 10.0F, 10.0F), Vector2f(), Vector2f(), false);
    EXPECT_EQ(clip.GetEntries().back().renderOffset, Vector2f(14.0F, 26.0F));
}

TEST_F(GUIClipTest, ScrollWheelKeepsItsDeltaAndOnlyRepaintsReloadTheProjection)
{
    GUIClip& clip = GetGUIClip();
    struct Case
    {
        int type;
        bool deltaRecomputed;
        // Expected number of projection loads up to and including the pop; End comes after the
        // count.
        int projections;
    };
    for (const Case& test : {Case{InputEvent::kMouseDown, true, 0}, Case{InputEvent::kScrollWheel, false, 0},
                             Case{InputEvent::kRepaint, true, 3}})
    {
        m_Calls.clear();
        InputEvent event = MouseAt(50.0F, 30.0F, 5.0F, 5.0F);
        event.type = test.type;
        clip.Begin(event, test.type);
        // A marker value. Where the delta is recomputed, the 5 that Begin saw comes back; where it
        // is not, the 99 survives. It is planted again before the pop, so that push and pop are
        // checked separately.
        event.delta = Vector2f(99.0F, 99.0F);
        clip.Push(event, test.type, Rectf(10.0F, 10.0F, 100.0F, 50.0F), Vector2f(), Vector2f(), false);
        EXPECT_EQ(event.delta, test.deltaRecomputed ? Vector2f(5.0F, 5.0F) : Vector2f(99.0F, 99.0F)) << test.type;
        event.delta = Vector2f(99.0F, 99.0F);
        clip.Pop(event, test.type);
        EXPECT_EQ(event.delta, test.deltaRecomputed ? Vector2f(5.0F, 5.0F) : Vector2f(99.0F, 99.0F)) << test.type;
        // Begin, the push and the pop.
        EXPECT_EQ(Count("SetProjectionMatrix"), test.projections) << test.type;
        EXPECT_EQ(Count("SetViewMatrix"), test.projections) << test.type;
        clip.End(test.type);
    }
}

TEST_F(GUIClipTest, MisuseIsLoggedWithItsTextAndChangesNothing)
{
    GUIClip& clip = GetGUIClip();
    InputEvent event = MouseAt(50.0F, 30.0F);
    {
        LogCapture log;
        // A push needs the root entry that Begin makes; without it the stack stays empty.
        clip.Push(event, 0, Rectf(1.0F, 1.0F, 5.0F, 5.0F), Vector2f(), Vector2f(), false);
        EXPECT_TRUE(clip.GetEntries().empty());
        EXPECT_EQ(log.Count("GUIClip pushing empty stack not allowed."), 1);
        clip.End(7);
        EXPECT_EQ(log.Count("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                            "balanced (type:7)"),
                  1);
        EXPECT_EQ(log.Entries().size(), 2u);
    }

    clip.Begin(event, 0);
    Matrix4x4f twice;
    // z keeps a scale of 1 so that the matrix can be inverted. The mouse goes through the inverse,
    // which turns (50, 30) into (25, 15).
    twice.SetScale(Vector3f(2.0F, 2.0F, 1.0F));
    clip.SetMatrix(event, 0, twice);
    EXPECT_EQ(event.mousePosition, Vector2f(25.0F, 15.0F));
    {
        LogCapture log;
        // The root is left for End to remove: with one entry on the stack a pop logs its message
        // and keeps it.
        clip.Pop(event, 0);
        EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1);
        EXPECT_EQ(clip.GetEntries().size(), 1u);

        Matrix4x4f flat;
        flat.SetScale(Vector3f(3.0F, 3.0F, 0.0F));
        // Another marker, which survives only if the refused matrix leaves the event unwritten.
        // The earlier scale also stays in force, as the conversion of (50, 30) below still halves
        // it.
        event.mousePosition = Vector2f(-1.0F, -1.0F);
        clip.SetMatrix(event, 0, flat);
        EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                            "you scale by 0 on Z-axis?"),
                  1);
        EXPECT_EQ(clip.GetMatrix()[0], 2.0F);
        EXPECT_EQ(event.mousePosition, Vector2f(-1.0F, -1.0F));
        EXPECT_EQ(clip.Clip(Vector2f(50.0F, 30.0F)), Vector2f(25.0F, 15.0F));

        clip.Push(event, 0, Rectf(1.0F, 1.0F, 5.0F, 5.0F), Vector2f(), Vector2f(), false);
        // Two entries are left where a balanced End finds one, so it logs the message and removes
        // neither.
        clip.End(7);
        EXPECT_EQ(log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                            "balanced (type:7)"),
                  1);
        EXPECT_EQ(clip.GetEntries().size(), 2u);
        EXPECT_EQ(log.Entries().size(), 3u);
    }

    // Used and ignored events drop the top silently; a balanced end drops the
    // root.
    for (int type : {InputEvent::kUsed, InputEvent::kIgnore})
    {
        // Begin starts afresh: on the first pass two entries remain from the block above, yet
        // after this push and one End a single entry is left.
        clip.Begin(event, 0);
        clip.Push(event, 0, Rectf(1.0F, 1.0F, 5.0F, 5.0F), Vector2f(), Vector2f(), false);
        LogCapture log;
        clip.End(type);
        EXPECT_EQ(clip.GetEntries().size(), 1u) << type;
        clip.End(type);
        EXPECT_TRUE(clip.GetEntries().empty()) << type;
        // For these two types even an End on an empty stack is silent, unlike the call with type 7
        // at the start of the test.
        clip.End(type);
        EXPECT_TRUE(log.Empty()) << type;
    }

    clip.Begin(event, 0);
    clip.Push(event, 0, Rectf(1.0F, 1.0F, 5.0F, 5.0F), Vector2f(), Vector2f(), false);
    LogCapture log;
    // Drops the root and the pushed entry together, without a message. With no entry left there is
    // no coordinate system, so the conversions return default values instead of their input.
    clip.EndThroughException();
    EXPECT_TRUE(clip.GetEntries().empty());
    EXPECT_EQ(clip.Clip(Vector2f(5.0F, 5.0F)), Vector2f());
    EXPECT_EQ(clip.Unclip(Rectf(1.0F, 1.0F, 1.0F, 1.0F)), Rectf());
    EXPECT_TRUE(log.Empty());
}

TEST_F(GUIClipTest, TheRepaintProjectionSendsLocalPointsToTheirScreenPixels)
{
    GUIClip& clip = GetGUIClip();
    struct Case
    {
        float scale;
        Vector2f scroll;
    };
    for (const Case& test : {Case{1.0F, Vector2f()}, Case{2.0F, Vector2f()}, Case{1.0F, Vector2f(-5.0F, 3.0F)}})
    {
        InputEvent event = MouseAt(0.0F, 0.0F);
        event.type = InputEvent::kRepaint;
        clip.Begin(event, event.type);
        Matrix4x4f matrix;
        matrix.SetScale(Vector3f(test.scale, test.scale, 1.0F));
        clip.SetMatrix(event, event.type, matrix);
        clip.Push(event, event.type, Rectf(10.0F, 10.0F, 100.0F, 50.0F), test.scroll, Vector2f(), false);
        // The scroll shifts the local origin: with (−5, 3) it lies at (5, 13) before scaling.
        const Vector2f origin(10.0F + test.scroll.x, 10.0F + test.scroll.y);
        for (const Vector2f& local : {Vector2f(0.0F, 0.0F), Vector2f(25.0F, 40.0F), Vector2f(100.0F, 50.0F)})
        {
            // The GUI matrix is applied after the rectangle's origin and the scroll. At scale 2
            // the local point (25, 40) lands on 2 × (25 + 10) = 70 and 2 × (40 + 10) = 100.
            const Vector2f pixel = PixelOf(local);
            EXPECT_NEAR(pixel.x, test.scale * (local.x + origin.x), 1e-3) << test.scale << " " << local.x;
            EXPECT_NEAR(pixel.y, test.scale * (local.y + origin.y), 1e-3) << test.scale << " " << local.y;
        }
        int viewport[4] = {};
        m_Device.GetViewport(viewport);
        // With a full-screen viewport and an identity view, the projection alone carries the clip
        // offset and the GUI matrix, which PixelOf depends on.
        EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, kScreenWidth, kScreenHeight}));
        EXPECT_TRUE(SameMatrix(Matrix4x4f(m_Device.GetViewMatrix()), Matrix4x4f()));
        clip.Pop(event, event.type);
        clip.End(event.type);
    }
}

TEST_F(GUIClipTest, TheClipTextureMatrixMapsTheRectangleOntoTheInnerTexels)
{
    InputEvent event = MouseAt(0.0F, 0.0F);
    event.type = InputEvent::kRepaint;
    GetGUIClip().Begin(event, event.type);
    GetGUIClip().Push(event, event.type, Rectf(10.0F, 10.0F, 100.0F, 50.0F), Vector2f(), Vector2f(), false);
    // The repaint set the top entry's visible rectangle, local coordinates.
    EXPECT_EQ(GetGUIClipRect(), Rectf(0.0F, 0.0F, 100.0F, 50.0F));

    SetGUIClipRect(Rectf(10.0F, 10.0F, 100.0F, 50.0F));
    // The rectangle covers 14 of 16 texels, or 0.875 of the texture: 0.875 / 100 = 0.00875 and
    // 0.875 / 50 = 0.0175. The offsets put its origin at 1/16, hence 0.0625 − 10 × 0.00875 and
    // 0.0625 − 10 × 0.0175.
    const Matrix4x4f& matrix = ClipTextureMatrix();
    EXPECT_FLOAT_EQ(matrix[0], 0.00875F);
    EXPECT_FLOAT_EQ(matrix[5], 0.0175F);
    EXPECT_EQ(matrix[10], 0.0F);
    EXPECT_FLOAT_EQ(matrix[12], 0.0625F - 0.0875F);
    EXPECT_FLOAT_EQ(matrix[13], 0.0625F - 0.175F);
    EXPECT_EQ(matrix[14], 1.0F);
    // The corners land on 1/16 and 15/16.
    EXPECT_FLOAT_EQ(matrix[0] * 110.0F + matrix[12], 0.9375F);
    EXPECT_FLOAT_EQ(matrix[5] * 60.0F + matrix[13], 0.9375F);

    // A zero and a negative size both give a scale of plus infinity, and the x offset follows as
    // 0.0625 − 10 × infinity. The reference taken above shows the new values without a second
    // lookup.
    SetGUIClipRect(Rectf(10.0F, 10.0F, 0.0F, -3.0F));
    EXPECT_EQ(matrix[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(matrix[5], std::numeric_limits<float>::infinity());
    EXPECT_EQ(matrix[12], -std::numeric_limits<float>::infinity());
    // Empties the stack without the matching pop and End.
    GetGUIClip().EndThroughException();
}

TEST_F(GUIClipTest, TheClipTextureIsMadeOnceWithAClearRingAndBoundForTheShaders)
{
    Glimmer::InitializeGlimmer();
    InitializeGUIClipTexture();
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    // A second call keeps the first texture, so pointers and bindings to it stay good.
    InitializeGUIClipTexture();
    EXPECT_EQ(GetGUIClipTexture(), texture);

    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetHideFlags(), 13);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    // This format stores one byte per texel, so y * 16 + x is directly the byte index.
    const UInt8* texels = texture->GetRawImageData();
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // The outermost texels are 0 and the inner 14 × 14 are 255. The clip matrix sends the
            // rectangle's edges to 1/16 and 15/16, the border between the two, so a point just
            // outside the rectangle reads the clear ring.
            const bool ring = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(texels[y * 16 + x], ring ? 0 : 255) << x << "," << y;
        }
    }

    // The texture is registered under its name in the global properties, together with the name of
    // the matrix that goes with it.
    Glimmer::TexEnv* environment = Glimmer::GetGlobalProperties()->FindTexEnv(FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetTextureID(), texture->GetTextureID());
    EXPECT_EQ(environment->GetMatrixName(), FastPropertyName("_GUIClipTextureMatrix").index);
    SetGUIClipRect(Rectf(10.0F, 10.0F, 100.0F, 50.0F));
    // The environment has to yield the same matrix as the device's built-in value after the
    // rectangle changes, or the two ways of reading it would disagree.
    EXPECT_TRUE(SameMatrix(environment->GetMatrix(nullptr), ClipTextureMatrix()));
}
} // namespace
