// The engine assembly's GUI controls in a running player (one child process
// per test): event sequences go through the engine's GUI dispatch to
// ControlProbe, each followed by a repaint, and the probe journals what the
// control answered in each event.

#include "Runtime/GUI/GUIManager.h"
#include "Tests/Mono/GUICore/GUITestEvents.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
std::vector<std::string> gWarnings;

void CollectWarnings(const char* message, const char*, LogType type)
{
    if (type == kLogTypeWarning)
        gWarnings.emplace_back(message);
}

void RunInControlsPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/GUICore/Data/GUICore"));
            gWarnings.clear();
            SetLogCallback(&CollectWarnings, false);
            body();
            SetLogCallback(nullptr, false);
        });
}

MonoClass* ControlScriptsClass(const char* name)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

std::string Call(const char* className, const char* method, void** arguments = nullptr)
{
    MonoObject* result = CallStaticMethodByName(ControlScriptsClass(className), method, arguments);
    return result != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(result)) : "";
}

void AddBehaviour(const char* className)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(className);
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    gameObject->Activate();
    MonoScript* script = CreateMonoScriptForClass(ControlScriptsClass(className));
    AddComponent(*gameObject, kClassIDMonoBehaviour, script, &error);
    ASSERT_EQ(error, "");
}

struct Step
{
    int type;
    float x, y;
    // The GUI clock before the step, in milliseconds; -1 leaves it.
    int clock = -1;
    float deltaY = 0.0F;
};

constexpr int kDown = InputEvent::kMouseDown;
constexpr int kUp = InputEvent::kMouseUp;
constexpr int kDrag = InputEvent::kMouseDrag;
constexpr int kWheel = InputEvent::kScrollWheel;
// A repaint alone, at the last event's pointer.
constexpr int kRepaintOnly = InputEvent::kRepaint;

void SetClock(int milliseconds)
{
    void* arguments[] = {&milliseconds};
    CallStaticMethodByName(ControlScriptsClass("ControlProbe"), "SetClock", arguments);
}

// Runs the steps on a fresh scenario: each event goes through the dispatch
// and is followed by a repaint. Returns the probe's journal.
std::string RunSteps(const char* scenario, float start, const std::vector<Step>& steps)
{
    void* arguments[] = {CreateScriptingString(scenario), &start};
    CallStaticMethodByName(ControlScriptsClass("ControlProbe"), "SetScenario", arguments);
    SetClock(0);
    for (const Step& step : steps)
    {
        if (step.clock >= 0)
            SetClock(step.clock);
        if (step.type != kRepaintOnly)
        {
            InputEvent event = PointerEvent(step.type, step.x, step.y);
            event.delta = Vector2f(0.0F, step.deltaY);
            DispatchGUIEvent(event);
        }
        GetGUIManager().Repaint();
    }
    return Call("ControlProbe", "Take");
}

// One event sequence of a table: the scenario, the value it starts from,
// the steps and the journal they must give.
struct SequenceRow
{
    const char* what;
    const char* scenario;
    float start;
    std::vector<Step> steps;
    const char* journal;
};

void ExpectSequences(const std::vector<SequenceRow>& rows)
{
    for (const SequenceRow& row : rows)
        EXPECT_EQ(RunSteps(row.scenario, row.start, row.steps), row.journal) << row.what;
}

std::string PassCase(const char* name, int eventType = InputEvent::kRepaint)
{
    void* arguments[] = {CreateScriptingString(name), &eventType};
    CallStaticMethodByName(ControlScriptsClass("PassCases"), "Select", arguments);
    GetGUIManager().Repaint();
    return Call("PassCases", "Result");
}

std::string ControlCase(const char* name)
{
    return Call("ControlCases", name);
}

void DispatchPointer(int type, float x, float y)
{
    DispatchGUIEvent(PointerEvent(type, x, y));
}
} // namespace

TEST(GUIControlsTest, ButtonsAnswerOnTheirOwnReleaseAndTogglesFlipOnlyThen)
{
    RunInControlsPlayer(
        []
        {
            AddBehaviour("ControlProbe");
            // Each entry: type:answer/held (toggles: value/changed); the
            // repaint after each event shows the state between events.
            const std::vector<SequenceRow> rows = {
                {"push released inside", "push", 0, {{kDown, 50, 20}, {kUp, 60, 25}},
                 "0:False/1 7:False/1 1:True/0 7:False/0"},
                {"push released outside", "push", 0, {{kDown, 50, 20}, {kUp, 300, 300}},
                 "0:False/1 7:False/1 1:False/0 7:False/0"},
                {"push pressed outside", "push", 0, {{kDown, 5, 5}, {kUp, 50, 20}}, "0:False/0 7:False/0 1:False/0 7:False/0"},
                {"repeat held", "repeat", 0, {{kDown, 50, 20}, {kDrag, 55, 20}, {kDrag, 300, 20}, {kUp, 55, 20}},
                 "0:False/1 7:True/1 3:False/1 7:True/1 3:False/1 7:False/1 1:True/0 7:False/0"},
                {"repeat released outside", "repeat", 0, {{kDown, 50, 20}, {kUp, 300, 20}},
                 "0:False/1 7:True/1 1:False/0 7:False/0"},
                {"toggle released inside", "toggle", 0, {{kDown, 50, 20}, {kUp, 50, 20}, {kDown, 50, 20}, {kUp, 50, 20}},
                 "0:False/False 7:False/False 1:True/True 7:True/False 0:True/False 7:True/False 1:False/True "
                 "7:False/False"},
                {"toggle released outside", "toggle", 0, {{kDown, 50, 20}, {kUp, 300, 20}},
                 "0:False/False 7:False/False 1:False/False 7:False/False"},
            };
            ExpectSequences(rows);
        });
}

TEST(GUIControlsTest, GridsSelectOnReleaseTheCellNearestThePointer)
{
    RunInControlsPlayer(
        []
        {
            AddBehaviour("ControlProbe");
            // 200 x 90, two columns of 100 and three rows of 30: cell 4 is
            // alone in the last row.
            const std::vector<SequenceRow> rows = {
                {"the last row's cell", "grid", 0, {{kDown, 150, 10}, {kDrag, 10, 80}, {kUp, 10, 80}},
                 "0:0/False 7:0/False 3:0/False 7:0/False 1:4/True 7:4/False"},
                {"released below the lone cell", "grid", 0, {{kDown, 10, 10}, {kUp, 50, 95}},
                 "0:0/False 7:0/False 1:4/True 7:4/False"},
                {"released beside the lone cell", "grid", 0, {{kDown, 10, 10}, {kUp, 150, 80}},
                 "0:0/False 7:0/False 1:3/True 7:3/False"},
                {"released far outside", "grid", 0, {{kDown, 10, 10}, {kUp, 500, 40}},
                 "0:0/False 7:0/False 1:3/True 7:3/False"},
                {"no press of its own", "grid", 0, {{kUp, 150, 40}}, "1:0/False 7:0/False"},
                // Columns 0: one column of three cells of 30.
                {"one column", "grid one column", 0, {{kDown, 150, 70}, {kUp, 150, 70}}, "0:0 7:0 1:2 7:2"},
                // An empty grid returns the selection and takes no ID.
                {"empty", "grid empty", 0, {{kDown, 10, 10}}, "0:3 ids 1 7:3 ids 1"},
            };
            ExpectSequences(rows);
            EXPECT_EQ(ControlCase("FiveInTwoColumns"), "[0,0,100,26][100,0,100,26][0,32,100,26][100,32,100,26][0,64,100,26]");
            EXPECT_EQ(ControlCase("UnevenMargins"),
                      "14 96.5 [0,0,96,30] [106,0,97,30] [213,0,97,30] [320,0,96,30] 10 0");
            EXPECT_EQ(ControlCase("CellsAtPoints"), "1 0 -1 1 2 -1");
        });
}

TEST(GUIControlsTest, SlidersDragPageAndClamp)
{
    RunInControlsPlayer(
        []
        {
            AddBehaviour("ControlProbe");
            AddBehaviour("PassCases");
            const std::vector<SequenceRow> rows = {
                // Thumb at 50..60: a press on it keeps the value, a drag of
                // 10 pixels moves it 10.
                {"thumb drag", "slider", 50, {{kDown, 55, 10}, {kDrag, 65, 10}, {kDrag, 500, 10}, {kUp, 500, 10}},
                 "0:50/1 7:50/1 3:60/1 7:60/1 3:100/1 7:100/1 1:100/0 7:100/0"},
                // Size 0: a trough press jumps to the pointer's value (less
                // half the thumb) and drags from there.
                {"trough jump", "slider", 10, {{kDown, 80, 10}, {kDrag, 90, 10}, {kUp, 90, 10}},
                 "0:75/1 7:75/1 3:85/1 7:85/1 1:85/0 7:85/0"},
                // A 4-wide thumb at 50 (50..54) is hit 4 pixels further out.
                {"narrow thumb hit", "narrow", 50, {{kDown, 57, 10}, {kUp, 57, 10}}, "0:50/1 7:50/1 1:50/0 7:50/0"},
                {"narrow thumb missed", "narrow", 50, {{kDown, 59, 10}, {kUp, 59, 10}}, "0:57/1 7:57/1 1:57/0 7:57/0"},
                {"empty slider", "empty slider", 5, {{kDown, 50, 10}, {kUp, 50, 10}}, "0:5/0 7:5/0 1:5/0 7:5/0"},
                // Size 10 on 0..100 with paging: thumb 20..40; a press at 80
                // pages by 9, again after 250 ms, then every 30 ms.
                {"paging", "page", 20,
                 {{kDown, 80, 10},
                  {kRepaintOnly, 0, 0, 100},
                  {kRepaintOnly, 0, 0, 250},
                  {kRepaintOnly, 0, 0, 260},
                  {kRepaintOnly, 0, 0, 280},
                  {kUp, 80, 10, 290}},
                 "0:29/1 7:29/1 7:29/1 7:38/1 7:38/1 7:47/1 1:47/0 7:47/0"},
                // Near the end the page step clamps to 100 - 10; the held
                // press ends when the thumb reaches the pointer.
                {"paging clamps", "page", 85, {{kDown, 108, 10}, {kUp, 108, 10}}, "0:90/1 7:90/0 1:90/0 7:90/0"},
                {"paging back", "page", 50, {{kDown, 5, 10}}, "0:41/1 7:41/1"},
            };
            ExpectSequences(rows);
            // Thumbs: 0..100 at 0 and 100, then 100..0 at its start and end.
            EXPECT_EQ(PassCase("ThumbPlacement"), "[2,303,10,14][102,303,10,14][2,300,10,20][102,300,10,20]");
        });
}

TEST(GUIControlsTest, ScrollBarsStepWhileHeldAndClampToTheirRange)
{
    RunInControlsPlayer(
        []
        {
            AddBehaviour("ControlProbe");
            AddBehaviour("PassCases");
            // 120 wide: decrease button 0..10, increase 110..120, trough
            // between; answers are value/ScrollControlID set.
            const std::vector<SequenceRow> rows = {
                {"increase held", "scroller", 50,
                 {{kDown, 115, 10},
                  {kRepaintOnly, 0, 0, 100},
                  {kRepaintOnly, 0, 0, 250},
                  {kRepaintOnly, 0, 0, 270},
                  {kRepaintOnly, 0, 0, 280},
                  {kUp, 115, 10, 290}},
                 "0:50/0 7:60/1 7:60/1 7:70/1 7:70/1 7:80/1 1:80/0 7:80/0"},
                {"reversed range steps the other way", "reversed scroller", 50, {{kDown, 115, 10}, {kUp, 115, 10}},
                 "0:50/0 7:40/1 1:40/0 7:40/0"},
                {"reversed range clamps to [right, left - size]", "reversed scroller", 85,
                 {{kDown, 5, 10}, {kUp, 5, 10}}, "0:85/0 7:90/1 1:90/0 7:90/0"},
            };
            ExpectSequences(rows);

            // Two scrollers held in turn (no release between): each switch
            // steps at once; holding the same one again waits for its time.
            EXPECT_EQ(RunSteps("two scrollers", 50,
                          {{kDown, 115, 10}, {kDown, 115, 50, 10}, {kDown, 115, 10, 20}, {kDown, 115, 10, 30}}),
                      "0:50,50 7:60,50 0:60,50 7:60,60 0:60,50 7:70,50 0:70,50 7:70,50");

            // A release on the trough clears ScrollControlID when the slider
            // used it.
            void* arguments[] = {CreateScriptingString("scroller"), nullptr};
            float start = 50.0F;
            arguments[1] = &start;
            CallStaticMethodByName(ControlScriptsClass("ControlProbe"), "SetScenario", arguments);
            int held = 4242;
            void* idArguments[] = {&held};
            CallStaticMethodByName(ControlScriptsClass("ControlProbe"), "SetScrollControlID", idArguments);
            DispatchPointer(kDown, 90.0F, 10.0F);
            DispatchPointer(kUp, 90.0F, 10.0F);
            // The press on the trough pages (size 10: by 9); the release clears.
            EXPECT_EQ(Call("ControlProbe", "Take"), "0:59/1 1:59/0");

            // With nothing pressed the value comes back clamped: size 10 on
            // 0..100 and on 100..0, size 0, size of the whole range.
            EXPECT_EQ(PassCase("ScrollerClamps"), "90 0 90 0 100 0");
        });
}

TEST(GUIControlsTest, GroupsAndScrollViewsClipAndScrollTheirContent)
{
    RunInControlsPlayer(
        []
        {
            AddBehaviour("ControlProbe");
            AddBehaviour("PassCases");
            // Inside a group the pointer is in the group's coordinates.
            EXPECT_EQ(RunSteps("group", 0, {{kDown, 110, 120}}), "0:10,20 110,120 7:10,20 110,120");
            // A scroll event over the view moves it by 20 x the delta; the
            // next open returns it.
            Step wheel{kWheel, 50, 50};
            wheel.deltaY = 1.5F;
            EXPECT_EQ(RunSteps("scroll wheel", 0, {wheel, {kDown, 500, 500}}), "6:0,0 7:0,30 0:0,30 7:0,30");
            // Fits: no bars, scroll 0, clip = position. Wider and exactly as
            // high: both bars. Offsets round half to even.
            EXPECT_EQ(PassCase("ScrollViewClips"),
                      "[0,0 100x100 at 0,0][0,0 90x90 at 0,0][2.5,3.5 90x90 at -2,-4][3.5,2.5 90x90 at -4,-2]");
            // Six IDs besides its own in layout and in other events alike.
            EXPECT_EQ(PassCase("ScrollViewIDs", InputEvent::kLayout), "8 8");
            EXPECT_EQ(PassCase("ScrollViewIDs"), "8 8");
            EXPECT_EQ(PassCase("ScrollIntoView"), "70/True/False 10/True/False 50/True/False 20/True/False True True 80");
            EXPECT_EQ(PassCase("CloseUnopened"), "InvalidOperationException");
            EXPECT_EQ(PassCase("ElementStyles"), "button ButtonLeft ButtonMid ButtonRight True True True True True True True");
            EXPECT_TRUE(gWarnings.empty()) << gWarnings.front();
        });
}

namespace
{
// A null device whose dynamic buffer records every GUI draw with the
// texture bound to unit 0 and the GUI clip rectangle in force.
class GUIDrawRecordingDevice : public GfxDeviceNull
{
public:
    struct Draw
    {
        Rectf rect;
        TextureID texture;
        Rectf clip;
    };

    DynamicVBO& GetDynamicVBO() override { return m_Buffer; }

    std::vector<Draw> draws;

private:
    class Buffer : public RecordingDynamicVBO
    {
    public:
        explicit Buffer(GUIDrawRecordingDevice& device) : m_Device(device) {}
        void DrawChunk(const ChannelBinding& binding, int triangleCount) override
        {
            RecordingDynamicVBO::DrawChunk(binding, triangleCount);
            const Chunk& chunk = chunks.back();
            float low[2] = {1e9F, 1e9F};
            float high[2] = {-1e9F, -1e9F};
            for (UInt32 vertex = 0; vertex < chunk.vertexCount; ++vertex)
            {
                const float* at = chunk.Floats() + std::size_t(vertex) * chunk.FloatStride();
                for (int axis = 0; axis < 2; ++axis)
                {
                    low[axis] = std::min(low[axis], at[axis]);
                    high[axis] = std::max(high[axis], at[axis]);
                }
            }
            // Styles draw their backgrounds with the GUI blend material.
            TextureID texture = 0;
            const Glimmer::PropertySheet::TexEnvProperty* entry =
                GetGUIBlendMaterial()->GetProperties().FindTexEnvEntry(FastPropertyName("_MainTex"));
            if (entry != nullptr && entry->texEnv != nullptr)
                texture = entry->texEnv->GetAssignedTextureID();
            m_Device.draws.push_back(
                {Rectf(low[0], low[1], high[0] - low[0], high[1] - low[1]), texture, GetGUIClipRect()});
        }

    private:
        GUIDrawRecordingDevice& m_Device;
    };
    Buffer m_Buffer{*this};
};

// The name of the loaded texture with the ID, "?" for none.
std::string TextureName(TextureID id)
{
    std::vector<InstanceID> textures;
    Object::FindAllDerivedObjects(kClassIDTexture, &textures, false);
    for (InstanceID instance : textures)
    {
        const Texture* texture = static_cast<const Texture*>(Object::IDToPointer(instance));
        if (texture != nullptr && texture->GetTextureID() == id)
            return texture->GetName();
    }
    return "?";
}

std::string Format(const Rectf& rect)
{
    char text[96];
    // Adding 0 turns a negative zero into zero.
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", rect.x + 0.0F, rect.y + 0.0F, rect.width, rect.height);
    return text;
}

// The draws of one repaint: each as "x,y,w,h=texture" in the clip's
// coordinates; with clips, "[clip]" after it.
std::string DrawnThisRepaint(GUIDrawRecordingDevice& device, bool withClips = false)
{
    device.draws.clear();
    GetGUIManager().Repaint();
    std::string drawn;
    for (const GUIDrawRecordingDevice::Draw& draw : device.draws)
    {
        drawn += Format(draw.rect) + "=" + TextureName(draw.texture);
        if (withClips)
            drawn += "[" + Format(draw.clip) + "]";
        drawn += " ";
    }
    if (!drawn.empty())
        drawn.pop_back();
    return drawn;
}

void SetDrawMode(const char* mode)
{
    void* arguments[] = {CreateScriptingString(mode)};
    CallStaticMethodByName(ControlScriptsClass("DrawProbe"), "SetMode", arguments);
}
} // namespace

// The probe's looks: normal and hover "box", active "button active",
// focused "button", on "toggle on", on and active "toggle".
TEST(GUIControlsTest, EachControlDrawsItsPartsInTheLookItsStateCallsFor)
{
    RunInControlsPlayer(
        []
        {
            GUIDrawRecordingDevice device;
            GfxDevice* previous = SetGfxDevice(&device);
            AddBehaviour("DrawProbe");

            // A pressed button (a touch on the screen) draws active; after
            // the release, with no touch, normal.
            SetDrawMode("button");
            DispatchPointer(kDown, 50, 20);
            EXPECT_EQ(DrawnThisRepaint(device), "10,10,100,30=button active");
            DispatchPointer(kUp, 50, 20);
            EXPECT_EQ(DrawnThisRepaint(device), "10,10,100,30=box");
            // With no touch on the screen the controls' draw shows neither
            // hover nor active, though the control is active and the pointer
            // inside; keyboard focus follows the focused control.
            SetDrawMode("style flags");
            EXPECT_EQ(DrawnThisRepaint(device), "0,0,400,400=box 0,0,400,400=button");
            SetDrawMode("toggle");
            EXPECT_EQ(DrawnThisRepaint(device), "10,10,100,30=toggle on");
            // Three cells with the second selected, in the grid's clip (its
            // own coordinates): the selected one last, on. Pressed on the
            // third, the pressed and hovered cell draws active (a style
            // shows active only together with hover).
            SetDrawMode("grid");
            EXPECT_EQ(DrawnThisRepaint(device, true),
                      "0,0,100,30=box[0,0,300,30] 200,0,100,30=box[0,0,300,30] 100,0,100,30=toggle on[0,0,300,30]");
            DispatchPointer(kDown, 250, 110);
            EXPECT_EQ(DrawnThisRepaint(device), "0,0,100,30=box 200,0,100,30=button active 100,0,100,30=toggle on");
            DispatchPointer(kUp, 500, 500);
            // The trough, then the thumb at 50 (one pixel per unit).
            SetDrawMode("slider");
            EXPECT_EQ(DrawnThisRepaint(device), "0,200,110,20=box 50,200,10,20=box");
            // Trough, thumb (0.9 pixels per unit, 19 wide), then the buttons.
            SetDrawMode("scroller");
            EXPECT_EQ(DrawnThisRepaint(device), "10,250,100,20=box 55,250,19,20=box 0,250,10,20=box 110,250,10,20=box");
            // A view of 100 x 100 at (0, 300) over content of 300 x 300
            // scrolled by (20, 30): the bars' buttons (12 and 14 long, bars
            // 10 thick) beside a clip of 90 x 90, and the content drawn in its
            // own coordinates with the visible part starting at (20, 30).
            SetDrawMode("scroll view");
            EXPECT_EQ(DrawnThisRepaint(device, true),
                      "0,390,12,10=button[-10000,-10000,40000,40000] 76,390,14,10=button[-10000,-10000,40000,40000] "
                      "90,300,10,12=button[-10000,-10000,40000,40000] 90,376,10,14=button[-10000,-10000,40000,40000] "
                      "0,0,50,20=box[20,30,90,90]");
            SetGfxDevice(previous);
        });
}
