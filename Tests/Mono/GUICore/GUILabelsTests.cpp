// Labels, their tooltips and the texture calls of the engine assembly's GUI
// in a running player (one child process per test): the probe script runs
// one case in one event type, and a recording device shows what reached the
// screen.

#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"
#include "Tests/Mono/GUICore/GUITestEvents.h"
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
// Checks what labels and texture draws do in a player by naming a case to a managed probe class,
// sending one GUI event and reading back the string the case leaves. RunInLabelPlayer starts the
// player with the probe attached, and RunCase makes the select, event, result round trip within
// it. For texture cases a device swapped in by the test turns quads into text, so a row compares
// both the probe's answer and the drawn geometry. Error messages collect in a global list that is
// not emptied between cases, so a test that counts them must clear it first.
std::vector<std::string> gErrors;

void CollectErrors(const char* message, const char*, LogType type)
{
    // Other log types are dropped, so a count of gErrors is not disturbed by warnings or plain
    // messages.
    if (type == kLogTypeError)
        gErrors.emplace_back(message);
}

MonoClass* ProbeClass()
{
    // EXPECT is used because ASSERT cannot return from a function with a result; a missing class
    // is reported here and null still goes back to the caller.
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "LabelProbe");
    EXPECT_NE(klass, nullptr);
    return klass;
}

// The body runs inside the child process, after the player is up and the probe is attached. A
// failed ASSERT in the setup leaves the lambda, so the body is then skipped.
void RunInLabelPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/GUICore/Data/GUICore"));
            Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
                Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->Reset();
            gameObject->SetName("LabelProbe");
            std::string error;
            AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
            gameObject->Activate();
            AddComponent(*gameObject, kClassIDMonoBehaviour, CreateMonoScriptForClass(ProbeClass()), &error);
            ASSERT_EQ(error, "");
            // Installed after the setup, so errors logged while the player starts are not in
            // gErrors when the body begins.
            SetLogCallback(&CollectErrors, false);
            body();
            SetLogCallback(nullptr, false);
        });
}

std::string FormatCorners(float x, float y, float width, float height)
{
    char text[96];
    // Adding 0.0F turns a negative zero into a positive one, which %g would otherwise print as
    // "-0" and so break the string comparison. %g also drops trailing zeros, so 40.0 reads "40"
    // and 0.25 stays "0.25".
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", x + 0.0F, y + 0.0F, width + 0.0F, height + 0.0F);
    return text;
}

// A null device recording each textured quad drawn: its screen rectangle,
// its source rectangle, its colour and whether the blend or the blit
// material drew it.
class TextureRecordingDevice : public GfxDeviceNull
{
public:
    DynamicVBO& GetDynamicVBO() override { return m_Buffer; }

    std::vector<std::string> draws;

private:
    class Buffer : public RecordingDynamicVBO
    {
    public:
        explicit Buffer(TextureRecordingDevice& device) : m_Device(device) {}
        void DrawChunk(const ChannelBinding& binding, int triangleCount) override
        {
            // The base class must record first, because the chunk read below is the one it has
            // just appended.
            RecordingDynamicVBO::DrawChunk(binding, triangleCount);
            const Chunk& chunk = chunks.back();
            // Chunks that are not a single quad are still recorded by the base class but add
            // nothing to draws.
            if (chunk.vertexCount != 4)
                return;
            // Vertices: position, colour, uv; the first at the bottom left,
            // the last at the top right.
            const float* first = chunk.Floats();
            // Three strides on from the first vertex is the fourth. A vertex holds x, y, z at
            // floats 0 to 2, the colour packed into float 3, and u, v at 4 and 5.
            const float* last = first + 3 * chunk.FloatStride();
            UInt8 colour[4];
            // The four colour bytes occupy one float's space; copying them avoids interpreting
            // them as a float.
            std::memcpy(colour, first + 3, 4);
            char tint[32];
            std::snprintf(tint, sizeof tint, "%d/%d/%d/%d", colour[0], colour[1], colour[2], colour[3]);
            // The draw itself does not say which material it uses, so the one whose _MainTex is
            // set is taken. This works because both are reset after every recorded quad.
            std::string material = MainTextureSet(GetGUIBlendMaterial()) ? "blend"
                                   : MainTextureSet(GetGUIBlitMaterial()) ? "blit"
                                                                          : "?";
            // Screen y grows downwards, so the top edge comes from the last vertex and the height
            // is first minus last: 30 and 20 give y 20, height 10. The uv rectangle starts at the
            // first vertex instead, since v grows upwards.
            m_Device.draws.push_back(FormatCorners(first[0], last[1], last[0] - first[0], first[1] - last[1]) + " uv " +
                                     FormatCorners(first[4], first[5], last[4] - first[4], last[5] - first[5]) + " " +
                                     tint + " " + material);
            // Without this reset a blit following a blend, as in the "region" case, would still
            // find the blend texture and be recorded as "blend".
            GetGUIBlendMaterial()->GetProperties().SetTexture(FastPropertyName("_MainTex"), nullptr);
            GetGUIBlitMaterial()->GetProperties().SetTexture(FastPropertyName("_MainTex"), nullptr);
        }

    private:
        static bool MainTextureSet(Orvex::Material* material)
        {
            // A missing entry, an entry without a texture environment and a texture ID of 0 all
            // count as not set; the last is what the reset to null must yield.
            const Glimmer::PropertySheet::TexEnvProperty* entry =
                material->GetProperties().FindTexEnvEntry(FastPropertyName("_MainTex"));
            return entry != nullptr && entry->texEnv != nullptr && entry->texEnv->GetAssignedTextureID() != 0;
        }

        TextureRecordingDevice& m_Device;
    };
    Buffer m_Buffer{*this};
};

// Runs a case in an event of the type with the pointer at (100, 100).
std::string RunCase(const char* name, int eventType)
{
    // Mono's invoke convention: a reference argument is passed as the object pointer itself, a
    // value type as the address of its value.
    void* arguments[] = {CreateScriptingString(name), &eventType};
    CallStaticMethodByName(ProbeClass(), "Select", arguments);
    if (eventType == InputEvent::kRepaint)
        GetGUIManager().Repaint();
    else
        DispatchGUIEvent(PointerEvent(eventType, 100.0F, 100.0F));
    // The answer must be read after the event, since the selected case runs during it.
    MonoObject* result = CallStaticMethodByName(ProbeClass(), "Result", nullptr);
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(result));
}

std::string Joined(const std::vector<std::string>& parts)
{
    // An empty list gives an empty string, which is how a row states that nothing was drawn; two
    // entries give "a | b".
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : " | ") + part;
    return joined;
}
} // namespace

TEST(GUILabelsTest, HoveredLabelsInsideTheVisibleClipTakeTheirTooltips)
{
    RunInLabelPlayer(
        []
        {
            struct Row
            {
                const char* name;
                const char* answer;
            };
            // Answers: current tooltip | pass tooltip | tooltip rectangle.
            const Row rows[] = {
                {"empty tooltip", "||0,0,0,0"},
                {"outside the clip", "||0,0,0,0"},
                {"outside the label", "||0,0,0,0"},
                {"hovered", "tip|tip|90,95,20,10"},
                // The rectangle is on the screen, not in the group.
                {"hovered in a group", "tip|tip|90,90,20,20"},
            };
            for (int eventType : {int(InputEvent::kMouseDown), int(InputEvent::kLayout)})
                for (const Row& row : rows)
                    EXPECT_EQ(RunCase(row.name, eventType), row.answer) << row.name << " in event " << eventType;
            // Labels take no control ID, whatever the form.
            for (int eventType : {int(InputEvent::kRepaint), int(InputEvent::kMouseDown)})
                EXPECT_EQ(RunCase("label forms", eventType), RunCase("no labels", eventType));
            // A null style fails only where the label draws.
            EXPECT_EQ(RunCase("null style", InputEvent::kRepaint), "NullReferenceException");
            // Paired with the repaint above: the same call completes here because the style is not
            // touched outside drawing.
            EXPECT_EQ(RunCase("null style", InputEvent::kMouseDown), "drawn");
        });
}

TEST(GUILabelsTest, TexturesScaleCropAndFitIntoTheirPosition)
{
    RunInLabelPlayer(
        []
        {
            TextureRecordingDevice device;
            // The device is a local of this lambda, so the previous one has to be put back before
            // it goes out of scope. The checks in between are all EXPECTs, which do not return
            // early.
            GfxDevice* previous = SetGfxDevice(&device);
            struct Row
            {
                const char* name;
                const char* drawn;
            };
            // The texture is 8 x 4; the square position is (10, 20, 40, 40).
            const Row rows[] = {
                {"stretch", "10,20,40,40 uv 0,0,1,1 255/255/255/255 blend"},
                {"crop", "10,20,40,40 uv 0.25,0,0.5,1 255/0/0/127 blend"},
                {"crop tall", "10,20,40,10 uv 0,0.25,1,0.5 255/255/255/255 blit"},
                {"fit", "10,30,40,20 uv 0,0,1,1 255/255/255/255 blit"},
                {"fit wide", "20,20,20,10 uv 0,0,1,1 255/255/255/255 blend"},
                {"fit given aspect", "20,20,20,40 uv 0,0,1,1 255/255/255/255 blend"},
                {"mode 3", ""},
                // Aspects whose ratio has no value (0/0, infinity/infinity,
                // NaN, a negative one against 0) stretch.
                {"crop NaN aspect", "10,20,40,40 uv 0,0,1,1 255/255/255/255 blend"},
                {"fit NaN aspect", "10,20,40,40 uv 0,0,1,1 255/255/255/255 blend"},
                {"fit into nothing", "10,20,0,0 uv 0,0,1,1 255/255/255/255 blend"},
                {"crop flat into flat", "10,20,40,0 uv 0,0,1,1 255/255/255/255 blend"},
                {"fit negative into zero width", "10,20,0,40 uv 0,0,1,1 255/255/255/255 blend"},
                {"region", "10,20,40,40 uv 0.25,0.5,0.5,0.25 255/255/255/255 blend | "
                           "10,20,40,40 uv 0,0,1,1 255/255/255/255 blit"},
            };
            for (const Row& row : rows)
            {
                // draws accumulates over events, so it is emptied before each comparison.
                device.draws.clear();
                // "drawn" says that the case finished without an exception, not that a quad
                // appeared: "mode 3" answers it with an empty list. Worked rows: the texture's
                // aspect is 2, so cropping to the square keeps 1/2 of the width, starting at (1 -
                // 0.5) / 2 = 0.25. Fitting makes it 40 / 2 = 20 high, centred at y 20 + (40 - 20)
                // / 2 = 30.
                EXPECT_EQ(RunCase(row.name, InputEvent::kRepaint), "drawn") << row.name;
                EXPECT_EQ(Joined(device.draws), row.drawn) << row.name;
                // Outside a repaint nothing is drawn.
                device.draws.clear();
                EXPECT_EQ(RunCase(row.name, InputEvent::kMouseDown), "drawn") << row.name;
                EXPECT_EQ(RunCase(row.name, InputEvent::kLayout), "drawn") << row.name;
                EXPECT_EQ(Joined(device.draws), "") << row.name;
            }
            // A null texture: read for its aspect, it fails; with an aspect
            // given it reaches the draw, which only logs.
            EXPECT_EQ(RunCase("null texture", InputEvent::kRepaint), "NullReferenceException");
            // Outside a repaint the aspect is not read, so the null texture goes unnoticed.
            EXPECT_EQ(RunCase("null texture", InputEvent::kMouseDown), "drawn");
            // Emptied so that the count below covers this one case.
            gErrors.clear();
            EXPECT_EQ(RunCase("null texture given aspect", InputEvent::kRepaint), "drawn");
            EXPECT_EQ(gErrors.size(), 2U);
            SetGfxDevice(previous);
        });
}

TEST(GUILabelsTest, TexturesAnswerTheirSizesAndGUITexturesTheirInset)
{
    RunInLabelPlayer(
        []
        {
            EXPECT_EQ(RunCase("sizes", InputEvent::kRepaint), "8x4");
            Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
                Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->Reset();
            std::string error;
            AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
            GUITexture* element =
                static_cast<GUITexture*>(AddComponent(*gameObject, kClassIDGUITexture, nullptr, &error));
            ASSERT_NE(element, nullptr) << error;
            // Four different values, one negative and one fractional, so that swapped fields, a
            // lost sign or truncation to integers would show in the text.
            element->SetPixelInset(Rectf(-4.0F, 2.5F, 30.0F, 12.0F));
            void* arguments[] = {ScriptingObjectOf(element)};
            MonoObject* result = CallStaticMethodByName(ProbeClass(), "Inset", arguments);
            EXPECT_EQ(MonoStringToUTF8(reinterpret_cast<MonoString*>(result)), "-4,2.5,30,12");
        });
}

TEST(GUILabelsTest, APassStartsWithNoOpenScrollViewAfterOneEndedByAnException)
{
    RunInLabelPlayer(
        []
        {
            // This has to run first and in the same process: it leaves a scroll view open when the
            // exception ends its pass, and the next case reports how many the following pass
            // starts with.
            EXPECT_EQ(RunCase("abort in a scroll view", InputEvent::kRepaint), "GUIExitException");
            EXPECT_EQ(RunCase("open scroll views", InputEvent::kRepaint), "0 True");
        });
}
