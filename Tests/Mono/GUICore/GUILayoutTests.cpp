// The engine assembly's automatic layout in a running player (one child
// process per test): the element and container algorithms on trees built
// by hand, and scripts' passes through the GUI dispatch.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIManager.h"
#include "Tests/Mono/GUICore/GUITestEvents.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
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
void RunInLayoutPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/GUICore/Data/GUICore"));
            GetScreenManager().SetCurrentSize(320, 640);
            body();
        });
}

MonoClass* LayoutClass(const char* name)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

std::string Text(MonoObject* result)
{
    return result != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(no result)";
}

std::string Layout(const char* name, void** arguments = nullptr)
{
    return Text(CallStaticMethodByName(LayoutClass("LayoutCases"), name, arguments));
}

std::string Constraint(int kind, float floatValue, int intValue)
{
    void* arguments[] = {&kind, &floatValue, &intValue};
    return Layout("Constraint", arguments);
}

// An active game object with a behaviour of the test scripts' class.
MonoBehaviour* AddScriptObject(const char* className)
{
    auto* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    gameObject->Activate();
    MonoScript* script = CreateMonoScriptForClass(LayoutClass(className));
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(*gameObject, kClassIDMonoBehaviour, script, &error));
    EXPECT_EQ(error, "");
    return behaviour;
}

// An active game object with a LayoutProbe in the mode.
MonoBehaviour* AddLayoutProbe(const char* mode)
{
    void* arguments[] = {CreateScriptingString(mode)};
    CallStaticMethodByName(LayoutClass("LayoutProbe"), "SetMode", arguments);
    return AddScriptObject("LayoutProbe");
}

void SetProbeMode(const char* mode)
{
    void* arguments[] = {CreateScriptingString(mode)};
    CallStaticMethodByName(LayoutClass("LayoutProbe"), "SetMode", arguments);
}

std::string TakeJournal()
{
    return Text(CallStaticMethodByName(LayoutClass("LayoutProbe"), "Take", nullptr));
}

std::string TreeOf(MonoBehaviour* probe)
{
    int id = probe->GetInstanceID();
    void* arguments[] = {&id};
    return Layout("ScriptTree", arguments);
}
} // namespace

TEST(GUILayoutTest, ConstraintsSetElementSizesAndContainerFlags)
{
    RunInLayoutPlayer(
        []
        {
            // Element of 10..20 x 30..40 stretching both ways: min/max
            // width, min/max height, stretch x/y; then the container's
            // width and height flags and spacing.
            struct Row
            {
                int kind;
                const char* seen;
            };
            const Row rows[] = {
                {0, "25/25/30/40/0/1 W-0"},  {1, "10/20/25/25/1/0 -H0"}, {2, "25/25/30/40/1/1 W-0"},
                {3, "10/25/30/40/0/1 W-0"},  {4, "10/20/25/40/1/1 -H0"}, {5, "10/20/25/25/1/0 -H0"},
                {6, "10/20/30/40/7/1 --0"},  {7, "10/20/30/40/1/7 --0"}, {13, "10/20/30/40/1/1 --7"},
            };
            for (const Row& row : rows)
                EXPECT_EQ(Constraint(row.kind, 25.0F, 7), row.seen) << row.kind;
            // A maximum below 15 lowers the minimum; a minimum above it
            // raises the maximum.
            EXPECT_EQ(Constraint(3, 5.0F, 0), "5/5/30/40/0/1 W-0");
            EXPECT_EQ(Constraint(4, 45.0F, 0), "10/20/45/45/1/1 -H0");
            EXPECT_EQ(Layout("IgnoredKinds"), "10/20/30/40/1/1 --0;10/20/30/40/1/1 --0;10/20/30/40/1/1 --0;"
                                                  "10/20/30/40/1/1 --0;10/20/30/40/1/1 --0;");
            // Wrong boxes raise; a maximum under the minimum is raised to it,
            // one of 0 is not; a new container's start values.
            EXPECT_EQ(Layout("ConstraintChecks"), "InvalidCastException InvalidCastException InvalidCastException "
                                                  "50/50/50/0/1/0 100 100 -1 True 0,0,0,0 0,0,1,1");
        });
}

TEST(GUILayoutTest, ContainersMeasureAndPlaceTheirChildren)
{
    RunInLayoutPlayer(
        []
        {
            // A blank vertical group of children with margins 3 and 5 takes
            // the smaller outer margins as its own (left, right, top,
            // bottom / min width / min height); a width constraint keeps it
            // from taking the top and bottom ones (they become padding), a
            // height constraint from taking left and right.
            EXPECT_EQ(Layout("MarginAdoption"), "3,3,3,5/14/25 3,3,0,0/14/33 0,0,3,5/20/25");
            // x+width per child: three of 40 in 60 overflow at their
            // minimum; in 200 the surplus stays unused; in 140 the surplus
            // of 80 goes 1:3 to the stretching children; 10..30 and 20..60
            // in 50 share a third of their ranges, rounded; 2.5 wide
            // children 0.25 apart round half to even, their positions from
            // the unrounded sum (0, 2.75, 5.5).
            EXPECT_EQ(Layout("HorizontalSharing"),
                      "0+40 40+40 80+40 | 0+40 40+40 80+40 | 0+40 40+20 60+80 | 0+17 17+33 | 0+2 3+2 6+2");
            // Padding 6/2/5/5 around a stretching child with margins 9/9/4/4
            // and a fixed one of 10..30 with margins 1, placed at (100, 50)
            // in 200 x 100.
            EXPECT_EQ(Layout("VerticalSpan"), "109,55,182,10 106,69,30,10 34/34");
            // Content of 300 x 400 reports 32 x 32; minimum constraints of
            // 100 x 120 stay; the natural sizes are kept either way.
            EXPECT_EQ(Layout("ScrollMinimum"), "32/32/300/400 100/120/300/400");
            EXPECT_EQ(Layout("TakeNextPastTheEnd"), "0,0,0,0 ArgumentException 0,0,0,0");
            // Widths from the style; heights at the widest and the narrowest
            // width, and the same with a fixed height of 40; narrower is
            // taller; the content is a copy.
            EXPECT_EQ(Layout("WrappedText"), "True True 40/40 True 40/40 True True");
        });
}

TEST(GUILayoutTest, RequestsGetPlaceholdersInTheLayoutEventAndTheirRectanglesAfter)
{
    RunInLayoutPlayer(
        []
        {
            EXPECT_EQ(Layout("OutsideAPass"), "ArgumentException ArgumentException ArgumentException ArgumentException");
            EXPECT_EQ(Layout("UsedEvent"), "0,0,1,1 0,0,1,1 0/0 1 True");

            MonoBehaviour* probe = AddLayoutProbe("requests");
            GetGUIManager().Repaint();
            // A toggle of 80 x 30 with margins 4, a gap of 7 (no margins,
            // zero wide), then a row holding a gap of 9 (zero high) and the
            // toggle again; the row sits 4 below the first toggle and is as
            // wide as its content (the top level takes its maximum width,
            // 89, not the screen's).
            EXPECT_EQ(TakeJournal(), "8:0,0,1,1 0,0,1,1 7:4,0,80,30 9,41,80,30");
            EXPECT_EQ(TreeOf(probe), "4,0,80,30 0,30,0,7 0,41,89,30 [0,37,9,0 9,41,80,30]");

            // Wider and taller than the screen: placed at its width.
            SetProbeMode("wide");
            GetGUIManager().Repaint();
            EXPECT_EQ(TreeOf(probe), "0,0,320,30000");

            // A row with the blank style draws no box; with a style one box
            // (one control ID) in every event.
            SetProbeMode("rows");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeJournal(), "8:0,1 7:0,1");

            // Calls that differ from the layout event's raise.
            SetProbeMode("more");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeJournal(), "8:ok 7:ArgumentException");
            SetProbeMode("group");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeJournal(), "8:ok 7:ArgumentException");

            // The collector's call finds no entry point: the caches stay.
            const std::string tree = TreeOf(probe);
            const std::string count = Layout("CacheCount");
            EXPECT_EQ(GetScriptingClassTable().GetMethod(kScriptingClearCachedLayouts), nullptr);
            GetScriptingHost()->ClearCachedGUILayouts();
            EXPECT_EQ(TreeOf(probe), tree);
            EXPECT_EQ(Layout("CacheCount"), count);
        });
}

TEST(GUILayoutTest, TheGamePanelPlacesItsTogglesGapAndScrollArea)
{
    RunInLayoutPlayer(
        []
        {
            MonoBehaviour* probe = AddLayoutProbe("panel");
            GetGUIManager().Repaint();
            // Toggles 80 x 30 with margins 4 in a row; the row keeps their
            // outer margins as its own, so it sits at x 4 in the 256 wide
            // top level (the row's 248 plus its margins; the scroll area is
            // 250). The gap of 20 follows at y 30 without margins; the
            // scroll area 4 below it (the row's bottom margin). Its twelve
            // buttons of 50 with margins 4 need 652 > 550: the content is
            // laid out 250 - (12 + 2) = 236 wide for the vertical bar, the
            // buttons 4 in from either side, 54 apart.
            std::string buttons;
            for (int i = 0; i < 12; ++i)
                buttons += (i != 0 ? " 4," : "4,") + std::to_string(4 + 54 * i) + ",228,50";
            EXPECT_EQ(TreeOf(probe), "4,0,248,30 [4,0,80,30 88,0,80,30 172,0,80,30] 0,30,0,20 0,54,250,550 [" + buttons + "]");
            EXPECT_EQ(TakeJournal(), "client 236x652");
        });
}

namespace
{
std::string Windows(const char* method, void** arguments = nullptr)
{
    return Text(CallStaticMethodByName(LayoutClass("WindowProbe"), method, arguments));
}

void SetWindows(const char* what)
{
    void* arguments[] = {CreateScriptingString(what)};
    CallStaticMethodByName(LayoutClass("WindowProbe"), "Set", arguments);
}
} // namespace

std::vector<std::string> gWindowLog;

void CollectWindowLog(const char* message, const char*, LogType)
{
    gWindowLog.emplace_back(message);
}

bool WindowLogHas(const std::string& part)
{
    for (const std::string& message : gWindowLog)
    {
        if (message.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(GUIWindowTest, EventsGoToTheFocusedWindowOrTheOneUnderThePointer)
{
    RunInLayoutPlayer(
        []
        {
            // The engine finds both window entry points.
            EXPECT_NE(GetScriptingClassTable().GetMethod(kScriptingBeginWindows), nullptr);
            EXPECT_NE(GetScriptingClassTable().GetMethod(kScriptingEndWindows), nullptr);
            AddScriptObject("WindowProbe");
            // W1 (10, 10) and W2 (60, 60), both 100 x 100, declared in that
            // order: depths 0 and 1; a repaint paints W2, then W1 on top.
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("Take"), "w2:7 w1:7");
            EXPECT_EQ(Windows("State"), "-1 1:0 2:1");
            // The window's layout with forced size takes the rectangle; the
            // button sits inside the window style's padding (4, 6, 18, 5)
            // and its own margins of 4, in window coordinates.
            int one = 1;
            void* first[] = {&one};
            EXPECT_EQ(Windows("WindowTree", first), "10,10,100,100 [4,18,90,24]");

            // A press in W2 alone focuses it and brings it to the front.
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 150, 150));
            EXPECT_EQ(Windows("Take"), "w2:0");
            EXPECT_EQ(Windows("State"), "2 1:1 2:0");
            // Pointer-up goes to the window under the pointer.
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseUp, 20, 20));
            EXPECT_EQ(Windows("Take"), "w1:1");
            // A press inside both goes to the front one, W2.
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 80, 80));
            EXPECT_EQ(Windows("Take"), "w2:0");
            EXPECT_EQ(Windows("State"), "2 1:1 2:0");
            // Keys go to the focused window only.
            InputEvent key = PointerEvent(InputEvent::kKeyDown, 20, 20);
            key.character = 'a';
            key.keycode = 'a';
            DispatchGUIEvent(key);
            EXPECT_EQ(Windows("Take"), "w2:4");
            // With a control active, pointer-up and drag go to the focused
            // window, wherever the pointer is.
            int active = 77;
            void* activeArguments[] = {&active};
            CallStaticMethodByName(LayoutClass("WindowProbe"), "SetActiveControl", activeArguments);
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDrag, 20, 20));
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseUp, 20, 20));
            EXPECT_EQ(Windows("Take"), "w2:3 w2:1");
            active = 0;
            CallStaticMethodByName(LayoutClass("WindowProbe"), "SetActiveControl", activeArguments);
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDrag, 20, 20));
            EXPECT_EQ(Windows("Take"), "w1:3");

            // Back to front: W1 (depth 1) first; the pointer over a window
            // marks it used.
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("Take"), "w1:7 w2:7");
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());

            // A press outside every window clears the focus and renumbers
            // only when the order is dirty.
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 300, 300));
            EXPECT_EQ(Windows("State"), "-1 1:1 2:0");
            SetWindows("front");
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 300, 300));
            EXPECT_EQ(Windows("State"), "-1 1:0 2:1");
            // To the front twice, then W1 to the back: all depths were
            // negative, so it gets 1.
            SetWindows("negative");
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("State"), "-1 1:1 2:-2");

            // A window no longer declared goes at the next layout event;
            // declared again it is new, behind the others.
            SetWindows("hide");
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("State"), "-1 1:- 2:-2");
            SetWindows("show");
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("State"), "-1 1:1 2:-2");
            Windows("Take");
        });
}

TEST(GUIWindowTest, DragAreasMoveTheirWindowForOneDeclaration)
{
    RunInLayoutPlayer(
        []
        {
            gWindowLog.clear();
            SetLogCallback(&CollectWindowLog, false);
            AddScriptObject("WindowProbe");
            GetGUIManager().Repaint();
            Windows("Take");
            // Pressed at (20, 20), 10 into W1, and dragged to (50, 70) (the
            // drag area uses both events, so the script sees neither): the
            // next declaration, in the pointer-up's layout event, gets
            // (40, 60) with W1's size; the ones after the script's
            // rectangle again.
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 20, 20));
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDrag, 50, 70));
            EXPECT_EQ(Windows("Take"), "w1:0 w1:3");
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseUp, 50, 70));
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("Take"), "r1:40,60,100,100 w1:1 w2:7 w1:7");

            // Outside a callback a drag area logs and takes no control ID.
            SetWindows("dragoutside");
            GetGUIManager().Repaint();
            EXPECT_EQ(Windows("Take").substr(0, 10), "outside 1 ");
            EXPECT_TRUE(WindowLogHas("drag area"));

            // An unknown window is logged by its ID and changes nothing.
            const std::string before = Windows("State");
            SetWindows("unknown");
            GetGUIManager().Repaint();
            EXPECT_TRUE(WindowLogHas("ID 99"));
            EXPECT_EQ(Windows("State"), before);

            // A callback that throws still pops its clip, clears the current
            // window and restores the focus marking.
            SetWindows("throw");
            GetGUIManager().Repaint();
            EXPECT_TRUE(WindowLogHas("thrown in a window"));
            EXPECT_EQ(Windows("AfterThrow"), "True True");
            // The throw ended the pass before its clip stack did: the root is
            // left, the window's clip is not.
            EXPECT_EQ(GetGUIClip().GetEntries().size(), 1U);
            SetLogCallback(nullptr, false);
        });
}

namespace
{
// One draw of the GUI: a texture's rectangle (DrawGUITexture's chunk) or a
// text's anchor point, in absolute GUI coordinates.
struct GUIDraw
{
    bool text = false;
    Rectf rect;
    TextureID texture = 0;
};

// The texture the GUI's blend material draws with (DrawGUITexture sets it
// before each draw).
TextureID BlendMaterialTexture()
{
    Orvex::Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return 0;
    const Glimmer::PropertySheet::TexEnvProperty* entry =
        material->GetProperties().FindTexEnvEntry(FastPropertyName("_MainTex"));
    return entry != nullptr && entry->texEnv != nullptr ? entry->texEnv->GetAssignedTextureID() : TextureID();
}

// A null device that keeps the GUI's draws: the bounds of every dynamic
// chunk with the blend material's texture, and the anchor of every text
// (the only view that is not the identity while the GUI draws), both moved
// out of the clip they were drawn in.
class GUIDrawRecorder : public GfxDeviceNull
{
public:
    class Buffer : public RecordingDynamicVBO
    {
    public:
        void DrawChunk(const ChannelBinding& binding, int triangleCount) override
        {
            const size_t before = chunks.size();
            RecordingDynamicVBO::DrawChunk(binding, triangleCount);
            if (chunks.size() == before)
                return;
            const Chunk& chunk = chunks.back();
            const float* floats = chunk.Floats();
            float left = floats[0], right = floats[0], top = floats[1], bottom = floats[1];
            for (UInt32 i = 1; i < chunk.vertexCount; ++i)
            {
                const float* position = floats + i * chunk.FloatStride();
                left = std::min(left, position[0]);
                right = std::max(right, position[0]);
                top = std::min(top, position[1]);
                bottom = std::max(bottom, position[1]);
            }
            GUIDraw draw;
            draw.rect = GetGUIClip().Unclip(Rectf(left, top, right - left, bottom - top));
            draw.texture = BlendMaterialTexture();
            owner->draws.push_back(draw);
        }
        GUIDrawRecorder* owner = nullptr;
    };

    GUIDrawRecorder() { m_Buffer.owner = this; }
    DynamicVBO& GetDynamicVBO() override { return m_Buffer; }
    void SetViewMatrix(const float matrix[16]) override
    {
        GfxDeviceNull::SetViewMatrix(matrix);
        if (matrix[0] == 1.0F && matrix[5] == 1.0F && matrix[12] == 0.0F && matrix[13] == 0.0F)
            return;
        GUIDraw draw;
        draw.text = true;
        const Vector2f anchor = GetGUIClip().Unclip(Vector2f(matrix[12], matrix[13]));
        draw.rect = Rectf(anchor.x, anchor.y, 0.0F, 0.0F);
        draws.push_back(draw);
    }
    std::vector<GUIDraw> draws;

private:
    Buffer m_Buffer;
};

std::string RectText(const Rectf& rect)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%g,%g,%g,%g", rect.x, rect.y, rect.width, rect.height);
    return text;
}

TextureID TextureOfInstance(int instanceID)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(instanceID));
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}
} // namespace

TEST(GUIWindowTest, ThePanelAndTwoWindowsDrawOnTheirLaidOutRectangles)
{
    RunInLayoutPlayer(
        []
        {
            AddLayoutProbe("panel");
            AddScriptObject("WindowProbe");
            GetGUIManager().Repaint();
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 150, 150));
            DispatchGUIEvent(PointerEvent(InputEvent::kMouseUp, 300, 620));
            Windows("Take");
            TakeJournal();

            GUIDrawRecorder recorder;
            GfxDevice* previous = SetGfxDevice(&recorder);
            GetGUIManager().Repaint();
            SetGfxDevice(previous);

            // The backgrounds in drawing order: the panel's three toggles,
            // the scroll area's vertical bar beside the 236 wide content (the
            // trough between the skin's 12 high up and 14 high down buttons,
            // then the two buttons), its twelve buttons (the area's top 54 plus 4 + 54 i), then W1
            // (behind) with its normal background and its button, then the
            // focused W2 with its on background and its button; each
            // window's button 4 and 18 inside it.
            std::vector<std::string> expected = {"4,0,80,30", "88,0,80,30", "172,0,80,30", "238,66,12,524",
                                                 "238,54,12,12", "238,590,12,14"};
            for (int i = 0; i < 12; ++i)
                expected.push_back("4," + std::to_string(58 + 54 * i) + ",228,50");
            for (const char* rect : {"10,10,100,100", "14,28,90,24", "60,60,100,100", "64,78,90,24"})
                expected.push_back(rect);
            std::vector<std::string> drawn;
            std::vector<TextureID> textures;
            int texts = 0;
            const GUIDraw* owner = nullptr;
            for (const GUIDraw& draw : recorder.draws)
            {
                if (!draw.text)
                {
                    drawn.push_back(RectText(draw.rect));
                    textures.push_back(draw.texture);
                    owner = &draw;
                    continue;
                }
                // Every text (the controls' labels and the windows' titles)
                // starts inside the rectangle drawn just before it.
                ++texts;
                ASSERT_NE(owner, nullptr);
                EXPECT_TRUE(draw.rect.x >= owner->rect.x && draw.rect.x < owner->rect.x + owner->rect.width &&
                            draw.rect.y >= owner->rect.y && draw.rect.y < owner->rect.y + owner->rect.height)
                    << RectText(draw.rect) << " outside " << RectText(owner->rect);
            }
            EXPECT_EQ(drawn, expected);
            EXPECT_EQ(texts, 3 + 12 + 2 * 2);
            // W1 shows the window style's normal background, the focused W2
            // its on background.
            int normal = 0, on = 0;
            ASSERT_EQ(std::sscanf(Windows("WindowBackgrounds").c_str(), "%d %d", &normal, &on), 2);
            ASSERT_EQ(textures.size(), expected.size());
            EXPECT_EQ(textures[18], TextureOfInstance(normal));
            EXPECT_EQ(textures[20], TextureOfInstance(on));
            EXPECT_NE(textures[18], textures[20]);
        });
}
