// What the text editor and the text fields draw, on a device that records
// the GUI's rectangles: selections and cursors as white rectangles, the text
// as the laid-out text meshes.

#include "Tests/Mono/TextEditing/TextEditingTestSupport.h"

#include "Classes/KeyboardDelegate.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

void SetDraw(const char* text, int cursor, int anchor, Rectf position, Vector2f scroll)
{
    void* arguments[] = {CreateScriptingString(text), &cursor, &anchor, &position.x, &position.y,
                         &position.width, &position.height, &scroll.x, &scroll.y};
    CallScripts("FieldProbe", "SetDraw", arguments);
}


// The bounds of each drawn chunk, as "x,y,w,h".
std::vector<std::string> DrawnRects(RecordingDynamicVBO& chunks)
{
    std::vector<std::string> rects;
    for (const RecordingDynamicVBO::Chunk& chunk : chunks.chunks)
    {
        const float* vertex = chunk.Floats();
        float lowX = vertex[0], lowY = vertex[1], highX = vertex[0], highY = vertex[1];
        for (UInt32 index = 1; index < chunk.vertexCount; ++index)
        {
            const float* at = vertex + index * chunk.FloatStride();
            lowX = std::min(lowX, at[0]);
            lowY = std::min(lowY, at[1]);
            highX = std::max(highX, at[0]);
            highY = std::max(highY, at[1]);
        }
        auto text = [](float value) { return std::to_string(int(value)); };
        rects.push_back(text(lowX) + "," + text(lowY) + "," + text(highX - lowX) + "," + text(highY - lowY));
    }
    chunks.chunks.clear();
    return rects;
}

// Whether a text mesh of exactly the text was laid out.
bool LaidOut(const std::string& text)
{
    for (const TextMeshGenerator2* generator : TextMeshGenerator2::GetCache())
    {
        const UTF16String& laidOut = generator->GetText();
        if (laidOut.GetLength() == int(text.size()) &&
            std::equal(text.begin(), text.end(), laidOut.GetText(),
                       [](char a, UInt16 b) { return UInt16(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

// The recording device in place of the player's null device.
class RecordingDevice
{
public:
    RecordingDevice() : m_Previous(SetGfxDevice(&m_Device)) {}
    ~RecordingDevice() { SetGfxDevice(m_Previous); }
    RecordingDynamicVBO& Chunks() { return m_Device.Chunks(); }

private:
    ChunkRecordingDevice m_Device;
    GfxDevice* m_Previous;
};
} // namespace

TEST(TextDrawingTest, ASelectionOverTwoLineBreaksDrawsThreeRectanglesAndTheCursorStaysInView)
{
    RunInTextEditingPlayer(
        []
        {
            RecordingDevice device;
            SetFieldProbeMode("draw");
            AddFieldProbe();
            // Lines of 11 pixels, letters 6 wide, in a 200 x 100 field at
            // (20, 30): from after "a" to after "g": the rest of the first
            // line, the whole second, the start of the third. The content
            // fits, so both scroll offsets return to 0.
            SetDraw("abc\ndef\nghi", 1, 9, Rectf(20.0F, 30.0F, 200.0F, 100.0F), Vector2f(30.0F, 20.0F));
            device.Chunks().chunks.clear();
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "abc|def|ghi 0,0 0,0");
            EXPECT_EQ(DrawnRects(device.Chunks()),
                      (std::vector<std::string>{"26,30,194,11", "20,41,200,11", "20,52,7,11"}));

            // Sixteen letters (84 pixels: "i", "j" and "l" are narrower) in a
            // 40-pixel field with the cursor at the end: scrolled by 44, the
            // cursor drawn inside the field's right edge; the style's offsets
            // are back to 0 afterwards.
            SetDraw("abcdefghijklmnop", 16, 16, Rectf(20.0F, 30.0F, 40.0F, 20.0F), Vector2f(0.0F, 0.0F));
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "abcdefghijklmnop 44,0 0,0");
            EXPECT_EQ(DrawnRects(device.Chunks()), (std::vector<std::string>{"59,30,1,11"}));
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}

TEST(TextDrawingTest, TheCompositionReplacesTheSelectionWhileDrawing)
{
    RunInTextEditingPlayer(
        []
        {
            RecordingDevice device;
            SetFieldProbeMode("draw");
            AddFieldProbe();
            GetInputManager().SetCompositionString("XY");
            SetDraw("abcdef", 2, 4, Rectf(20.0F, 30.0F, 200.0F, 40.0F), Vector2f(0.0F, 0.0F));
            GetGUIManager().Repaint();
            // The field's own text again after the draw.
            EXPECT_EQ(TakeFieldJournal(), "abcdef 0,0 0,0");
            EXPECT_TRUE(LaidOut("abXYef"));
            // The composition cursor below the cursor: (12, 0) in the field,
            // moved by the field's corner and a line.
            EXPECT_EQ(GetInputManager().GetCompositionCursorPos(), Vector2f(32.0F, 41.0F));
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}

TEST(TextDrawingTest, FieldsDrawTheTypedTextAndPasswordsOnlyTheirMask)
{
    RunInTextEditingPlayer(
        []
        {
            SetFieldProbeMode("fields");
            void* texts[] = {CreateScriptingString("one"), CreateScriptingString("two"), CreateScriptingString(""),
                             nullptr};
            int noLimit = -1;
            texts[3] = &noLimit;
            CallScripts("FieldProbe", "SetTexts", texts);
            AddFieldProbe();
            InputEvent press;
            press.type = InputEvent::kMouseDown;
            press.mousePosition = Vector2f(20.0F, 15.0F);
            GetGUIManager().QueueEvent(press);
            GetGUIManager().DispatchQueuedEvents();
            GetSystemKeyboard().Type(" typed");
            TextMeshGenerator2::Flush();
            GetGUIManager().Repaint();
            EXPECT_TRUE(LaidOut("one typed"));

            SetFieldProbeMode("password");
            void* secret[] = {CreateScriptingString(""), CreateScriptingString(""), CreateScriptingString("pw12"),
                              &noLimit};
            CallScripts("FieldProbe", "SetTexts", secret);
            GetGUIManager().QueueEvent(press);
            GetGUIManager().DispatchQueuedEvents();
            GetSystemKeyboard().Type("ab");
            TextMeshGenerator2::Flush();
            GetGUIManager().Repaint();
            // While the keyboard is open the field shows one mask character
            // per character it holds, never the password.
            EXPECT_TRUE(LaidOut("******"));
            EXPECT_FALSE(LaidOut("pw12ab"));
            EXPECT_FALSE(LaidOut("pw12"));
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}
