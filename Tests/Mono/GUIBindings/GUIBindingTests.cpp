// The GUI bindings called from C# in a running player: the clip stack and
// GUI matrix, the GUI manager's flags, the control-ID lists, the built-in
// skin, the native GUI style, texture drawing, the GUI elements and the
// sizes the GUI measures with.
#include "PlatformDependent/iPhonePlayer/PlatformText.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

namespace
{
std::string GUIBindingDataFolder()
{
    return TestsBuildFolder() + "/Mono/GUIBindings/Data/GUIBindingData";
}

void RunInGUIBindingPlayer(const std::function<void()>& body, const std::string& folder = GUIBindingDataFolder())
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(folder));
            ASSERT_NE(GetGUIManagerPtr(), nullptr);
            ASSERT_NE(GetGUIClipPtr(), nullptr);
            body();
        });
}

MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly("GUIBindingScripts.dll", "", name);
}

MonoObject* Check(const char* method, std::vector<void*> arguments = {})
{
    return CallStaticMethodByName(ScriptsClass("GUIBindingChecks"), method, arguments.data());
}

std::string Text(const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Check(method, std::move(arguments))));
}

template <class T> T Unboxed(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
}

MonoString* ScriptString(const std::string& utf8)
{
    return mono_string_new(mono_domain_get(), utf8.c_str());
}

Texture2D* NewTexture(int width, int height)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, 0, 1));
    texture->AfterLoad(kAfterLoadInstantiateOrCode);
    return texture;
}

Orvex::Component* AddToNewGameObject(ClassID classID)
{
    auto* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    gameObject->Activate();
    Orvex::Component* component = AddComponent(*gameObject, classID, nullptr, &error);
    EXPECT_EQ(error, "");
    return component;
}

const std::vector<GUIClipEntry>& ClipEntries()
{
    return GetGUIClip().GetEntries();
}

TEST(GUIBindingTest, ClipBindingsKeepTheStackAndRewriteOnlyThePointerFieldsOfTheEvent)
{
    RunInGUIBindingPlayer(
        []
        {
            ErrorLog log;
            float x = 50.0F;
            float y = 60.0F;
            int layout = 8;
            Check("Begin", {&layout, &x, &y});
            ASSERT_EQ(ClipEntries().size(), 1U);

            // Popping the root is refused and logged.
            Check("Pop", {&layout});
            EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1) << log.Text();
            EXPECT_EQ(ClipEntries().size(), 1U);

            // A push moves the pointer into the new clip's coordinates; the
            // rest of the event stays, the command name's word bit for bit.
            const std::string before = Text("Describe", {Check("MakeEvent", {&layout, &x, &y})});
            EXPECT_EQ(before, "8|50,60|3,4|2|5|0.75|2|q|113|same name");
            float rect[] = {10.0F, 20.0F, 100.0F, 100.0F};
            EXPECT_EQ(Text("Push", {&rect[0], &rect[1], &rect[2], &rect[3]}), "8|40,40|3,4|2|5|0.75|2|q|113|same name");
            EXPECT_EQ(ClipEntries().size(), 2U);
            EXPECT_EQ(Text("Conversions", {&x, &y}), "40,40|60,80|60,80,5,6|0,0,100,100|True|50,60");

            // A matrix without inverse keeps the previous one.
            float scales[] = {2.0F, 2.0F, 1.0F, 1.0F, 0.0F, 1.0F};
            EXPECT_EQ(Text("SetScales", {&scales[0], &scales[1], &scales[2], &scales[3], &scales[4], &scales[5]}),
                      "2,2,1,1|2,2,1,1");
            EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix")) << log.Text();

            // Leaving through an exception empties the stack; the conversions
            // then answer zeros.
            Check("EndThroughException");
            EXPECT_TRUE(ClipEntries().empty());
            EXPECT_EQ(Text("Conversions", {&x, &y}).substr(0, 16), "0,0|0,0|0,0,0,0|");
        });
}

TEST(GUIBindingTest, MouseUsedIsKeptOnlyInTheRepaintPassAndKeyboardFlagsReachTheManager)
{
    RunInGUIBindingPlayer(
        []
        {
            // No behaviour has been called yet.
            EXPECT_EQ(Text("KeyboardFocus"), "False");

            MonoBoolean used = 1;
            EXPECT_EQ(Text("MouseUsedAfter", {&used}), "False");
            EXPECT_FALSE(GetGUIManager().GetMouseUsed());

            // Inside the repaint pass the flag is stored.
            auto* gameObject = static_cast<Orvex::GameObject*>(
                Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->Reset();
            std::string error;
            AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
            gameObject->Activate();
            MonoScript* script = CreateMonoScriptForClass(ScriptsClass("MouseUser"));
            ASSERT_NE(AddComponent(*gameObject, kClassIDMonoBehaviour, script, &error), nullptr) << error;
            mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ScriptsClass("MouseUser")),
                                        mono_class_get_field_from_name(ScriptsClass("MouseUser"), "armed"), &used);
            GetGUIManager().Repaint();
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());
            const std::string seen =
                MonoStringToUTF8(reinterpret_cast<MonoString*>(CallStaticMethodByName(ScriptsClass("MouseUser"), "Take", nullptr)));
            // Ignored in the layout phase, kept in the repaint phase.
            EXPECT_EQ(seen, "FT");

            // Whatever the argument, control is recorded as taken.
            MonoBoolean no = 0;
            Check("SetHasKeyboardControl", {&no});
            EXPECT_TRUE(GetGUIManager().GetHasKeyboardControl());

            EXPECT_EQ(Text("TextFieldInput", {&used}), "True");
            EXPECT_TRUE(GetInputManager().GetTextFieldInput());
            int depth = -3;
            EXPECT_EQ(Text("Depth", {&depth}), "-3");
            EXPECT_EQ(GetGUIManager().GetDepth(), -3);
        });
}

TEST(GUIBindingTest, IDListCallsRaiseForAZeroAddressAndServeALiveList)
{
    RunInGUIBindingPlayer(
        []
        {
            std::int64_t zero = 0;
            EXPECT_EQ(Text("IDListCalls", {&zero}),
                      "System.NullReferenceException:ResetIDx accessing GUI state from destroyed monobehaviour|"
                      "System.NullReferenceException:CalculateNextFromHintList accessing GUI state from destroyed "
                      "monobehaviour|"
                      "System.NullReferenceException:SkipToControlID accessing GUI state from destroyed monobehaviour");

            // The windows' list: the managed IDList the GUI state holds, its
            // address the windows' record.
            MonoObject* windows = Check("InGameWindowsIDList");
            ASSERT_NE(windows, nullptr);
            EXPECT_EQ(windows, GetInGameWindowsIDList());
            std::int64_t address = Unboxed<std::int64_t>(Check("NativeAddress", {windows}));
            ScriptGUIState& record = GetGUIState().m_InGameWindowsIDList;
            ASSERT_EQ(address, std::int64_t(reinterpret_cast<std::intptr_t>(&record)));

            // Reset, a new ID for hint 7 (appended), then a skip to an ID that
            // is not there: the length answers.
            const int next = GetGUIState().m_NextControlID;
            EXPECT_EQ(Text("IDListCalls", {&address}), "ok|" + std::to_string(next) + "|1");
            ASSERT_EQ(record.idList.entries.size(), 1U);
            EXPECT_EQ(record.idList.entries[0].hint, 7);
            EXPECT_EQ(record.idList.entries[0].id, next);
            // The same hint after the reset finds the same ID again.
            EXPECT_EQ(Text("IDListCalls", {&address}), "ok|" + std::to_string(next) + "|1");
            EXPECT_EQ(record.idList.entries.size(), 1U);
        });
}

TEST(GUIBindingTest, TheBuiltinSkinIsTheResourcesScriptObjectAndOtherModesAnswerNull)
{
    RunInGUIBindingPlayer(
        []
        {
            // Index 0 twice gives one object; 1, 2, -1 and 7 answer null.
            EXPECT_EQ(Text("SkinSequence"), "StandInSkin|True|True|True|True|True");
            Object* skin = GetBuiltinResourceManager().GetResource(kClassIDMonoBehaviour, "GameSkin/GameSkin.guiskin");
            ASSERT_NE(skin, nullptr);
            int zero = 0;
            EXPECT_EQ(Check("LoadSkin", {&zero}), static_cast<MonoBehaviour*>(skin)->GetInstance());
        });
}

TEST(GUIBindingTest, WithoutTheSkinResourceTheBuiltinSkinIsNull)
{
    // The default data's resources have no skin.
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            MonoClass* utility = GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", "GUIUtility");
            ASSERT_NE(utility, nullptr);
            MonoMethod* load = mono_class_get_method_from_name(utility, "Internal_LoadSkin", 2);
            ASSERT_NE(load, nullptr);
            for (int index : {0, 0, 1})
            {
                void* arguments[] = {&index, nullptr};
                MonoObject* exception = nullptr;
                EXPECT_EQ(mono_runtime_invoke(load, nullptr, arguments, &exception), nullptr) << index;
                EXPECT_EQ(exception, nullptr);
            }
        });
}

TEST(GUIBindingTest, ClipboardSizesAndConstantAnswers)
{
    RunInGUIBindingPlayer(
        []
        {
            const std::string text = "Grüße, 世界 \xF0\x9F\x98\x80";
            EXPECT_EQ(Text("CopyBuffer", {ScriptString(text)}), text);
            EXPECT_EQ(GetSystemCopyBuffer(), text);

            EXPECT_EQ(Text("Constants"), "2|True");

            Texture2D* texture = NewTexture(32, 16);
            const std::string screen =
                std::to_string(GetScreenManager().GetWidth()) + "x" + std::to_string(GetScreenManager().GetHeight());
            EXPECT_EQ(Text("Sizes", {ScriptingObjectOf(texture)}), screen + "|32x16");
            MonoObject* wrapper = ScriptingObjectOf(texture);
            DestroyObjectImmediate(texture, false);
            EXPECT_EQ(Text("TextureSizeOutcome", {wrapper}),
                      "System.NullReferenceException:|System.NullReferenceException:");
            EXPECT_EQ(Text("TextureSizeOutcome", {nullptr}),
                      "System.NullReferenceException:|System.NullReferenceException:");
        });
}
} // namespace
