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
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Each test starts a player in a child process, calls static script methods through Mono and
// compares what they answer with the native GUI state behind them. Check invokes a script method,
// Text reads its string result, and Unboxed reads a boxed number, such as the address through
// which NativeStyle reaches a style's native record. The clip stack, the default font, the GUI
// colours and the manager's flags are global to the process, so separate processes keep one test's
// changes from the next. The player has to be up before a script class can be looked up, which is
// why that work stays inside the test bodies.
std::string GUIBindingDataFolder()
{
    return TestsBuildFolder() + "/Mono/GUIBindings/Data/GUIBindingData";
}

// The ASSERT macros return from the enclosing lambda, so the body is skipped when the player does
// not start or the GUI manager or clip is missing. Bodies can therefore use GetGUIManager() and
// GetGUIClip() without checking first.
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

// The empty string is the namespace: the script classes are declared outside any. The lookup goes
// through the running player's assemblies, so it works only after StartPlayer.
MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly("GUIBindingScripts.dll", "", name);
}

// Arguments follow Mono's invoke convention: a value type is passed as the address of its storage,
// a reference type as the object pointer itself, and null as null. The vector's length is not
// passed on, so it must hold one entry for each parameter of the script method, of the exact
// managed type: four bytes for an int, one for a bool.
MonoObject* Check(const char* method, std::vector<void*> arguments = {})
{
    return CallStaticMethodByName(ScriptsClass("GUIBindingChecks"), method, arguments.data());
}

// The result is cast without a type check, so the script method must return a string. Methods that
// return objects or boxed numbers go through Check.
std::string Text(const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Check(method, std::move(arguments))));
}

// T must be the exact type that was boxed, because the bytes are read as they lie: a boxed long
// needs std::int64_t. A null result gives T(), which is 0 for numbers.
template <class T> T Unboxed(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
}

// The text is handed over as a C string and so ends at its first zero byte. Tests that need exact
// UTF-16 code units build the string with mono_string_new_utf16 instead.
MonoString* ScriptString(const std::string& utf8)
{
    return mono_string_new(mono_domain_get(), utf8.c_str());
}

// The order matters: Reset gives the produced object its defaults, InitTexture sets size and
// format, and AfterLoad completes the object. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value, so the texture is returned even when InitTexture fails.
// Nothing destroys it here; tests that need a dead texture do that themselves.
Texture2D* NewTexture(int width, int height)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, 0, 1));
    texture->AfterLoad(kAfterLoadInstantiateOrCode);
    return texture;
}

// The Transform is added and the object activated before the requested component, which thus joins
// an object that is already active. Callers cast the result to the concrete class, so that class
// must match classID; they also test for null, since a failed add is only recorded by the EXPECT.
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

// Returns the live list, not a snapshot, so calling it after a script call shows that call's
// effect. The root clip counts as an entry: the size is 1 after Begin and 2 after one push.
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
            // The same variables serve all later calls: x and y stay 50 and 60 here, because the
            // script gets their values and the pushes below change only the event built from them.
            Check("Begin", {&layout, &x, &y});
            ASSERT_EQ(ClipEntries().size(), 1U);

            // Popping the root is refused and logged.
            Check("Pop", {&layout});
            // Counts exactly one message, so both a silent refusal and a repeated log fail. The
            // size check after it shows that the root entry is still there.
            EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1) << log.Text();
            EXPECT_EQ(ClipEntries().size(), 1U);

            // A push moves the pointer into the new clip's coordinates; the
            // rest of the event stays, the command name's word bit for bit.
            const std::string before = Text("Describe", {Check("MakeEvent", {&layout, &x, &y})});
            // This text is the reference for the push: the second field is the pointer, and the
            // other fields must come back unchanged.
            EXPECT_EQ(before, "8|50,60|3,4|2|5|0.75|2|q|113|same name");
            float rect[] = {10.0F, 20.0F, 100.0F, 100.0F};
            // The clip's corner is subtracted from the pointer: 50 - 10 = 40 and 60 - 20 = 40. The
            // remaining fields equal those of the text above.
            EXPECT_EQ(Text("Push", {&rect[0], &rect[1], &rect[2], &rect[3]}), "8|40,40|3,4|2|5|0.75|2|q|113|same name");
            EXPECT_EQ(ClipEntries().size(), 2U);
            // The point 50,60 is converted both ways: minus the clip's corner it gives 40,40, plus
            // the corner 60,80. The rectangle moves by the same corner to 60,80 and keeps its size
            // 5,6. The next rectangle starts at 0,0 and has the pushed clip's size.
            EXPECT_EQ(Text("Conversions", {&x, &y}), "40,40|60,80|60,80,5,6|0,0,100,100|True|50,60");

            // A matrix without inverse keeps the previous one.
            float scales[] = {2.0F, 2.0F, 1.0F, 1.0F, 0.0F, 1.0F};
            // The first three scales, 2,2,1, give a valid matrix. The last three contain a 0,
            // which makes the matrix singular, so the second half of the answer repeats the first.
            EXPECT_EQ(Text("SetScales", {&scales[0], &scales[1], &scales[2], &scales[3], &scales[4], &scales[5]}),
                      "2,2,1,1|2,2,1,1");
            EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix")) << log.Text();

            // Leaving through an exception empties the stack; the conversions
            // then answer zeros.
            Check("EndThroughException");
            EXPECT_TRUE(ClipEntries().empty());
            // The first 16 characters cover the two points (4 characters each with their bars) and
            // the moved rectangle (8). The fields after them are not compared.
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

            // A managed bool is one byte when passed to a method, hence MonoBoolean and not int.
            // The same variable later arms the script and turns the text field input on.
            MonoBoolean used = 1;
            // No GUI pass is running at this point, so the value is dropped: neither the managed
            // getter nor the native manager shows it.
            EXPECT_EQ(Text("MouseUsedAfter", {&used}), "False");
            EXPECT_FALSE(GetGUIManager().GetMouseUsed());

            // Inside the repaint pass the flag is stored.
            auto* gameObject = static_cast<Orvex::GameObject*>(
                Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->Reset();
            std::string error;
            AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
            gameObject->Activate();
            // A MonoBehaviour needs its script when it is added, whereas AddToNewGameObject passes
            // none. That is why the game object is built by hand here.
            MonoScript* script = CreateMonoScriptForClass(ScriptsClass("MouseUser"));
            ASSERT_NE(AddComponent(*gameObject, kClassIDMonoBehaviour, script, &error), nullptr) << error;
            // Static fields live per domain, so the write goes through the class's vtable in the
            // current domain. It must come before Repaint, because the script's GUI code runs
            // during that call.
            mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ScriptsClass("MouseUser")),
                                        mono_class_get_field_from_name(ScriptsClass("MouseUser"), "armed"), &used);
            GetGUIManager().Repaint();
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());
            // Take returns one letter per phase in the order they ran: F from the layout phase, T
            // from the repaint phase.
            const std::string seen =
                MonoStringToUTF8(reinterpret_cast<MonoString*>(CallStaticMethodByName(ScriptsClass("MouseUser"), "Take", nullptr)));
            // Ignored in the layout phase, kept in the repaint phase.
            EXPECT_EQ(seen, "FT");

            // Whatever the argument, control is recorded as taken.
            MonoBoolean no = 0;
            Check("SetHasKeyboardControl", {&no});
            // The argument was 0 and the flag is still true: the call can only take keyboard
            // control, not give it back.
            EXPECT_TRUE(GetGUIManager().GetHasKeyboardControl());

            // used still holds 1 here. The managed getter and the input manager must agree, which
            // shows that the flag is stored in the input manager.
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
            // The script receives a native address as a 64-bit integer. Zero is the address of no
            // list, and each of the three calls must raise its own message instead of reading
            // through it.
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
            // Compares object identity: the script must get the very IDList object the native side
            // holds, not another one for the same record.
            EXPECT_EQ(windows, GetInGameWindowsIDList());
            std::int64_t address = Unboxed<std::int64_t>(Check("NativeAddress", {windows}));
            // A reference, so the checks below see the entries that the script calls add to the
            // live record.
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
            // Pointer equality with the behaviour's own managed instance shows that the binding
            // hands out the loaded skin itself and not a copy of it.
            EXPECT_EQ(Check("LoadSkin", {&zero}), static_cast<MonoBehaviour*>(skin)->GetInstance());
        });
}

TEST(GUIBindingTest, TheDefaultDataAnswersItsSkinForTheGameModeAndNullForTheOthers)
{
    // The default data's resources hold the game skin only.
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            MonoClass* utility = GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", "GUIUtility");
            ASSERT_NE(utility, nullptr);
            // The last argument is the parameter count, which picks the overload with two
            // parameters. The array built in the loop must match it.
            MonoMethod* load = mono_class_get_method_from_name(utility, "Internal_LoadSkin", 2);
            ASSERT_NE(load, nullptr);
            std::vector<MonoObject*> skins;
            // Index 0 comes twice to show that the second load answers the first one's object.
            // Indexes 1 and 3 stand for modes without a skin in this data.
            for (int index : {0, 0, 1, 3})
            {
                void* arguments[] = {&index, nullptr};
                MonoObject* exception = nullptr;
                // With an exception slot, mono_runtime_invoke reports a managed exception there
                // instead of leaving it unhandled. The slot must be checked for each call: null is
                // a valid answer for indexes 1 and 3 and could otherwise not be told from a failed
                // call.
                skins.push_back(mono_runtime_invoke(load, nullptr, arguments, &exception));
                EXPECT_EQ(exception, nullptr) << index;
            }
            ASSERT_NE(skins[0], nullptr);
            EXPECT_STREQ(mono_class_get_name(mono_object_get_class(skins[0])), "GUISkin");
            EXPECT_EQ(skins[1], skins[0]);
            EXPECT_EQ(skins[2], nullptr);
            EXPECT_EQ(skins[3], nullptr);
        });
}

TEST(GUIBindingTest, ClipboardSizesAndConstantAnswers)
{
    RunInGUIBindingPlayer(
        []
        {
            // Covers UTF-8 sequences of one to four bytes. The last character, U+1F600, becomes
            // two UTF-16 code units in the managed string, so the round trip also tests surrogate
            // pairs.
            const std::string text = "Grüße, 世界 \xF0\x9F\x98\x80";
            EXPECT_EQ(Text("CopyBuffer", {ScriptString(text)}), text);
            EXPECT_EQ(GetSystemCopyBuffer(), text);

            EXPECT_EQ(Text("Constants"), "2|True");

            Texture2D* texture = NewTexture(32, 16);
            // Built from the screen manager's values, so the expected text holds for whatever
            // window size the player starts with.
            const std::string screen =
                std::to_string(GetScreenManager().GetWidth()) + "x" + std::to_string(GetScreenManager().GetHeight());
            EXPECT_EQ(Text("Sizes", {ScriptingObjectOf(texture)}), screen + "|32x16");
            // Fetched while the texture is alive. The managed wrapper outlives the native object,
            // and after the destruction there would be no native pointer left to get it from.
            MonoObject* wrapper = ScriptingObjectOf(texture);
            DestroyObjectImmediate(texture, false);
            // Nothing follows the colon: the exception has an empty message. A destroyed texture
            // and a null argument must give the same outcome for both size calls.
            EXPECT_EQ(Text("TextureSizeOutcome", {wrapper}),
                      "System.NullReferenceException:|System.NullReferenceException:");
            EXPECT_EQ(Text("TextureSizeOutcome", {nullptr}),
                      "System.NullReferenceException:|System.NullReferenceException:");
        });
}

// The script answers the native record's address as a 64-bit number, which is turned straight into
// a reference. The managed style must therefore have a native record, and the reference is good
// only as long as that record exists.
GUIStyle& NativeStyle(MonoObject* style)
{
    return *reinterpret_cast<GUIStyle*>(std::intptr_t(Unboxed<std::int64_t>(Check("StyleAddress", {style}))));
}

// std::to_string prints six decimals, so 0.1F reads 0.100000 and differences below that precision
// do not count. Comparing text makes a failed check print the readable channels.
std::string ColorText(const ColorRGBAf& color)
{
    return std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
           std::to_string(color.a);
}

// The order left, right, top, bottom is also the one in which SetInsets takes its sides, so
// expected texts can be written as the numbers were passed.
std::string InsetsText(const GUIInsets& insets)
{
    return std::to_string(insets.left) + "," + std::to_string(insets.right) + "," + std::to_string(insets.top) + "," +
           std::to_string(insets.bottom);
}

TEST(GUIBindingTest, ANewStyleDrawsBlackTextUntilTheManagedSettingsLandWhereTheyBelong)
{
    RunInGUIBindingPlayer(
        []
        {
            MonoObject* managed = Check("NewFilledStyle");
            GUIStyle& style = NativeStyle(managed);
            // The loop counter serves as four on/off flags, one per bit: 5, for example, sets the
            // first and the third argument. All 16 combinations must give opaque black text and no
            // background.
            for (int flags = 0; flags < 16; ++flags)
            {
                const GUIStyleAppearance& state =
                    style.GetStateAppearance((flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0);
                EXPECT_EQ(ColorText(state.textColor), ColorText(ColorRGBAf(0, 0, 0, 1))) << flags;
                EXPECT_EQ(state.background.GetInstanceID(), 0) << flags;
            }

            // Distinct values everywhere, then one copy.
            std::vector<Texture2D*> textures;
            for (int index = 0; index < 8; ++index)
            {
                textures.push_back(NewTexture(4, 4));
                // Look 5 gets no texture, to check that a null background lands as instance ID 0
                // while its neighbours keep theirs.
                Check("SetLook", {managed, &index, index == 5 ? nullptr : ScriptingObjectOf(textures.back())});
            }
            for (int index = 0; index < 4; ++index)
            {
                // The 16 sides are the numbers 1 to 16, each used once: index 1 gives 5,6,7,8 and
                // index 2 gives 9,10,11,12. A swapped side or a swapped inset therefore shows up
                // in the texts below.
                int sides[] = {4 * index + 1, 4 * index + 2, 4 * index + 3, 4 * index + 4};
                Check("SetInsets", {managed, &index, &sides[0], &sides[1], &sides[2], &sides[3]});
            }
            Object* font = GetBuiltinResourceManager().GetResource(kClassIDFont, "Arial.ttf");
            ASSERT_NE(font, nullptr);
            // In order: image position, alignment, text clipping, font size and font style, as the
            // checks after the copy read them.
            int ints[] = {2, 4, 1, 21, 2};
            MonoBoolean wrap = 1;
            float floats[] = {1.5F, 2.5F, 3.5F, 4.5F, 17.0F, 19.0F};
            // The list follows the parameters of the script method, not the order of the arrays:
            // the wrap flag and the clipping sit between alignment and offsets, and font size and
            // style come last.
            Check("SetValues", {managed, ScriptingObjectOf(font), &ints[0], &ints[1], &wrap, &ints[2], &floats[0],
                                &floats[1], &floats[2], &floats[3], &floats[4], &floats[5], &ints[3], &ints[4]});
            EXPECT_EQ(Text("ApplyOutcome", {managed}), "ok");

            // The position in this array must equal the look index given to SetLook: 0 is normal,
            // 4 is the on state's normal, and 5, the look without a texture, is m_OnHover.
            const GUIStyleAppearance* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,
                                                  &style.m_Focused,  &style.m_OnNormal, &style.m_OnHover,
                                                  &style.m_OnActive, &style.m_OnFocused};
            for (int index = 0; index < 8; ++index)
            {
                EXPECT_EQ(states[index]->background.GetInstanceID(),
                          index == 5 ? 0 : textures[size_t(index)]->GetInstanceID())
                    << index;
                // Red carries the look's index, 0.625 for look 5, so a colour copied into the
                // wrong state is noticed. Green, blue and alpha are the same for all eight.
                EXPECT_EQ(ColorText(states[index]->textColor), ColorText(ColorRGBAf(index / 8.0F, 0.5F, 0.25F, 1.0F)))
                    << index;
            }
            // Managed border, padding, margin, overflow: the padding lands in
            // the third inset, the margin in the second.
            EXPECT_EQ(InsetsText(style.m_Border), "1,2,3,4");
            EXPECT_EQ(InsetsText(style.m_Margin), "9,10,11,12");
            EXPECT_EQ(InsetsText(style.m_Padding), "5,6,7,8");
            EXPECT_EQ(InsetsText(style.m_Overflow), "13,14,15,16");
            EXPECT_EQ(style.m_Font.GetInstanceID(), font->GetInstanceID());
            EXPECT_EQ(style.m_ImagePosition, 2);
            EXPECT_EQ(style.m_Alignment, 4);
            EXPECT_TRUE(style.m_WordWrap);
            EXPECT_EQ(style.m_TextClipping, 1);
            EXPECT_EQ(style.m_ContentOffset, Vector2f(1.5F, 2.5F));
            EXPECT_EQ(style.m_ClipOffset, Vector2f(3.5F, 4.5F));
            EXPECT_EQ(style.m_FixedWidth, 17.0F);
            EXPECT_EQ(style.m_FixedHeight, 19.0F);
            EXPECT_EQ(style.m_FontSize, 21);
            EXPECT_EQ(style.m_FontStyle, 2);

            // A fixed height answers whatever the text.
            EXPECT_EQ(Text("CalcHeights", {managed, ScriptString("a"), ScriptString(std::string(80, 'w'))}), "19|19");

            // A style without its looks raises instead of reading through
            // null, and is left as it was.
            MonoObject* bare = Check("NewStyle");
            EXPECT_EQ(Text("ApplyOutcome", {bare}), "System.NullReferenceException:");
            // Black is what a new style starts with, so this shows that the failed copy did not
            // change the normal state's text colour.
            EXPECT_EQ(ColorText(NativeStyle(bare).m_Normal.textColor), ColorText(ColorRGBAf(0, 0, 0, 1)));
            Check("Cleanup", {bare});
        });
}

TEST(GUIBindingTest, StyleTextReachesTheNativeStyleAsTheManagedCharacters)
{
    RunInGUIBindingPlayer(
        []
        {
            MonoObject* managed = Check("NewFilledStyle");
            EXPECT_EQ(Text("ApplyOutcome", {managed}), "ok");
            GUIStyle& style = NativeStyle(managed);

            // Null measures as the empty text.
            EXPECT_EQ(Text("CalcSize", {managed, nullptr}), Text("CalcSize", {managed, ScriptString("")}));

            // A character above U+FFFF (two code units) and a 300-character
            // text: the layout cache holds exactly the managed code units.
            const std::vector<UInt16> astral = {u'a', 0xD83D, 0xDE00, u'b'};
            const std::vector<UInt16> longText(300, u'x');
            for (const std::vector<UInt16>& units : {astral, longText})
            {
                // Emptying the cache first means that a hit below can only come from this round's
                // managed call.
                TextMeshGenerator2::Flush();
                // Takes the number of code units rather than a terminated string, so the managed
                // text has exactly these units: 4 for the first text, 300 for the second.
                MonoString* text = mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units.data()),
                                                         int(units.size()));
                const std::string measured = Text("CalcSize", {managed, text});
                const UTF16String view(units.data(), int(units.size()));
                bool cached = false;
                // The search has to run before the native CalcSize below, which measures the same
                // text and could put it into the cache itself.
                for (const TextMeshGenerator2* generator : TextMeshGenerator2::GetCache())
                    cached = cached || generator->GetText().Equals(view);
                EXPECT_TRUE(cached) << units.size();
                const Vector2f size = style.CalcSize(view, nullptr);
                char expected[64];
                // %g prints up to six significant digits, the form in which the script's answer is
                // compared. Two such numbers and a comma fit well within 64 characters.
                std::snprintf(expected, sizeof(expected), "%g,%g", double(size.x), double(size.y));
                EXPECT_EQ(measured, expected) << units.size();
                EXPECT_GT(size.x, 0.0F);
            }
            // The other measuring, cursor and drawing calls run on the same
            // record (the null device draws nothing).
            const std::string measures = Text("Measures", {managed, ScriptString("Hello")});
            EXPECT_NE(measures.find("|1"), std::string::npos) << measures;
            Texture2D* image = NewTexture(8, 8);
            EXPECT_EQ(Text("DrawAll", {managed, ScriptString("Hello"), ScriptingObjectOf(image)}), "ok");
            EXPECT_EQ(Text("DrawAll", {managed, nullptr, nullptr}), "ok");
            EXPECT_EQ(Text("FlashAndTouches"), "0|False");
        });
}

TEST(GUIBindingTest, SetDefaultFontNullSelectsTheBuiltinFontAgain)
{
    RunInGUIBindingPlayer(
        []
        {
            MonoObject* managed = Check("NewFilledStyle");
            EXPECT_EQ(Text("ApplyOutcome", {managed}), "ok");
            GUIStyle& style = NativeStyle(managed);
            Object* arial = GetBuiltinResourceManager().GetResource(kClassIDFont, "Arial.ttf");
            ASSERT_NE(arial, nullptr);

            // An empty font is enough, because the test compares which font object the style picks
            // and draws no text with it.
            auto* other = static_cast<Font*>(Object::Produce(kClassIDFont, 0, kMemFont, kCreateObjectDefault));
            other->Reset();
            other->AfterLoad(kAfterLoadInstantiateOrCode);
            Check("SetDefaultFont", {ScriptingObjectOf(other)});
            // The style follows the default font without being applied again, because its current
            // font is worked out when asked for.
            EXPECT_EQ(style.GetCurrentFont(), other);
            Check("SetDefaultFont", {nullptr});
            EXPECT_EQ(style.GetCurrentFont(), arial);
        });
}

// Whether the material's sheet has the texture as its "_MainTex", as
// DrawGUITexture leaves the material it drew with.
bool SheetShowsTexture(Orvex::Material* material, Texture* texture)
{
    // The sheet may have no such entry, or an entry without a texture environment; both count as
    // not showing the texture. The comparison uses the texture's ID, so the texture must still be
    // alive when this is called.
    const Glimmer::PropertySheet::TexEnvProperty* entry =
        material->GetProperties().FindTexEnvEntry(FastPropertyName("_MainTex"));
    return entry != nullptr && entry->texEnv != nullptr &&
           entry->texEnv->GetAssignedTextureID() == texture->GetTextureID();
}

TEST(GUIBindingTest, DrawTextureNeverRaisesAndTheGUIElementsConvertThis)
{
    RunInGUIBindingPlayer(
        []
        {
            ErrorLog log;
            Orvex::Material* guiMaterial = GUITexture::GetGUITextureMaterial();
            ASSERT_NE(guiMaterial, nullptr);
            Texture2D* texture = NewTexture(16, 16);
            Orvex::Material* own = Orvex::Material::CreateMaterial(Shader::GetDefault(), 0);

            // A live material draws with it.
            EXPECT_EQ(Text("DrawTexture", {ScriptingObjectOf(texture), ScriptingObjectOf(own)}), "ok");
            EXPECT_TRUE(SheetShowsTexture(own, texture));
            // The shared GUI-texture material must not show the texture yet. Without this check,
            // finding it there after the second draw would not prove that the fallback material
            // was used.
            EXPECT_FALSE(SheetShowsTexture(guiMaterial, texture));

            // A destroyed material: the GUI-texture material.
            MonoObject* ownWrapper = ScriptingObjectOf(own);
            DestroyObjectImmediate(own, false);
            EXPECT_EQ(Text("DrawTexture", {ScriptingObjectOf(texture), ownWrapper}), "ok");
            EXPECT_TRUE(SheetShowsTexture(guiMaterial, texture));

            // A destroyed texture is only logged.
            MonoObject* textureWrapper = ScriptingObjectOf(texture);
            DestroyObjectImmediate(texture, false);
            EXPECT_EQ(Text("DrawTexture", {textureWrapper, nullptr}), "ok");
            // The draw itself answers ok, so this log entry is the sign that the destroyed texture
            // was noticed, and it must appear exactly once.
            EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1) << log.Text();

            // GUITexture: a texture, then null clears it; the inset reads back.
            auto* element = static_cast<GUITexture*>(AddToNewGameObject(kClassIDGUITexture));
            ASSERT_NE(element, nullptr);
            Texture2D* shown = NewTexture(8, 4);
            EXPECT_EQ(Text("SetTexture", {ScriptingObjectOf(element), ScriptingObjectOf(shown)}), "ok");
            // The element refers to its texture by instance ID, so the IDs are compared; after the
            // null call below, 0 means that no texture is set.
            EXPECT_EQ(element->GetTexturePPtr().GetInstanceID(), shown->GetInstanceID());
            EXPECT_EQ(Text("SetTexture", {ScriptingObjectOf(element), nullptr}), "ok");
            EXPECT_EQ(element->GetTexturePPtr().GetInstanceID(), 0);
            element->SetPixelInset(Rectf(-1.0F, 2.5F, 30.0F, 40.0F));
            EXPECT_EQ(Text("PixelInset", {ScriptingObjectOf(element)}), "ok|-1,2.5,30,40");

            // GUIText: the UTF-8 text; a destroyed element raises with an
            // empty message.
            auto* label = static_cast<GUIText*>(AddToNewGameObject(kClassIDGUIText));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(Text("SetText", {ScriptingObjectOf(label), ScriptString("Grüße")}), "ok");
            EXPECT_EQ(label->GetText(), "Grüße");
            MonoObject* labelWrapper = ScriptingObjectOf(label);
            DestroyObjectImmediate(label, false);
            EXPECT_EQ(Text("SetText", {labelWrapper, ScriptString("gone")}), "System.NullReferenceException:");
            MonoObject* elementWrapper = ScriptingObjectOf(element);
            DestroyObjectImmediate(element, false);
            EXPECT_EQ(Text("SetTexture", {elementWrapper, nullptr}), "System.NullReferenceException:");
            // The call raises before the result is written, so the script's rectangle keeps its
            // zeros after the bar.
            EXPECT_EQ(Text("PixelInset", {elementWrapper}), "System.NullReferenceException:|0,0,0,0");
        });
}

TEST(GUIBindingTest, GUIStateBindingsStoreTheGlobalDrawingState)
{
    RunInGUIBindingPlayer(
        []
        {
            const ColorRGBAf color(0.1F, 0.2F, 0.3F, 0.4F);
            const ColorRGBAf background(0.5F, 0.6F, 0.7F, 0.8F);
            const ColorRGBAf content(0.9F, 1.0F, 0.0F, 1.0F);
            // The casts only fit the constant colours into the list of void pointers. They are
            // passed by address as value types, so ColorRGBAf must have the managed colour's
            // layout.
            Check("SetColors", {const_cast<ColorRGBAf*>(&color), const_cast<ColorRGBAf*>(&background),
                                const_cast<ColorRGBAf*>(&content)});
            EXPECT_EQ(ColorText(GetGUIColor()), ColorText(color));
            EXPECT_EQ(ColorText(GetGUIBackgroundColor()), ColorText(background));
            EXPECT_EQ(ColorText(GetGUIContentColor()), ColorText(content));
            MonoBoolean off = 0;
            Check("SetEnabled", {&off});
            EXPECT_FALSE(GetGUIEnabled());

            // The materials are made once and handed out as their wrappers.
            const std::string materials = Text("Materials");
            ASSERT_NE(GetGUIBlitMaterial(), nullptr);
            ASSERT_NE(GetGUIBlendMaterial(), nullptr);
            EXPECT_EQ(materials, std::to_string(GetGUIBlitMaterial()->GetInstanceID()) + "|" +
                                     std::to_string(GetGUIBlendMaterial()->GetInstanceID()));
            // Equal instance IDs on a second call show that the same two materials are handed out
            // again; materials made anew would have other IDs.
            EXPECT_EQ(Text("Materials"), materials);
        });
}
} // namespace
