// The engine assembly's GUI core in a running player (one child process per
// test): the cases of GuiCoreCases run against the real engine assembly and
// report what they saw as text.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Each test starts its own player through RunInGUICorePlayer and, inside it, calls static script
// methods whose answers come back as text, so one string comparison checks several values at once.
// Case calls the GuiCoreCases class and Probe the PassProbe behaviour. Tests that need a GUI pass
// first add the probe, then choose a mode, repaint and read the journal with Take, in that order.
// While a body runs, log messages gather in gLogged and exceptions are also counted in
// gLoggedExceptions. A few tests go past the text and read the native style behind a managed one.
std::vector<std::string> gLogged;
// Counted apart from the texts so that a test can require that no exception was logged without
// knowing its message.
int gLoggedExceptions = 0;

// Messages of all log types are kept, since tests search for a text and not for a severity. The
// text is copied into a string, so the pointer is not needed after the call.
void Collect(const char* message, const char*, LogType type)
{
    gLogged.emplace_back(message);
    if (type == kLogTypeException)
        ++gLoggedExceptions;
}

// A failed start returns from the outer lambda, so the body does not run. An ASSERT that fails
// inside the body leaves only the body, and the log callback is still removed afterwards.
void RunInGUICorePlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/GUICore/Data/GUICore"));
            // The collectors are emptied and the callback installed only after the player has
            // started, so what start-up logs through another callback does not count in a test.
            gLogged.clear();
            gLoggedExceptions = 0;
            SetLogCallback(&Collect, false);
            body();
            SetLogCallback(nullptr, false);
        });
}

// A class that is not found records a failure with its name and still returns null; Case turns
// that null into an empty string.
MonoClass* ScriptsClass(const char* name)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// The cast is unchecked, so a result that is not null must be a managed string. Null becomes "(no
// result)", which keeps it apart from an empty string returned by the script.
std::string StringResult(MonoObject* result)
{
    return result != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(no result)";
}

// The arguments array holds one pointer per script parameter: the address of the value for an int,
// the object itself for a string. Null is for methods without parameters.
std::string Case(const char* name, void** arguments = nullptr)
{
    MonoClass* cases = ScriptsClass("GuiCoreCases");
    return cases != nullptr ? StringResult(CallStaticMethodByName(cases, name, arguments)) : "";
}

// The GUI's internal calls come with the GUI script bindings; the cases that
// reach them wait for those.
bool GUIBindingsRegistered()
{
    // One name from each of six classes stands for the whole set. Names must match exactly, and a
    // single absent one is enough to answer false.
    const std::vector<std::string> names = CollectScriptBindingNames();
    for (const char* needed : {"OrvexEngine.GUIClip::Begin", "OrvexEngine.GUIStyle::Init",
                               "OrvexEngine.IDList::CalculateNextFromHintList", "OrvexEngine.GUIUtility::Internal_ExitGUI",
                               "OrvexEngine.GUI::Internal_SetEnabled", "OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed"})
    {
        if (std::find(names.begin(), names.end(), needed) == names.end())
            return false;
    }
    return true;
}

// This has to be a macro: GTEST_SKIP returns from the function it is written in, so it must stand
// directly in the test body. There it also comes before the player is started.
#define SKIP_WITHOUT_GUI_BINDINGS()                                                                                    \
    if (!GUIBindingsRegistered())                                                                                      \
    GTEST_SKIP() << "the GUI script bindings are not registered"

// An active game object with a PassProbe behaviour.
MonoBehaviour* AddPassProbe()
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName("Probe");
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    // The object is already active when the script is attached, so the behaviour joins an active
    // object.
    gameObject->Activate();
    MonoScript* script = CreateMonoScriptForClass(ScriptsClass("PassProbe"));
    Orvex::Component* added = AddComponent(*gameObject, kClassIDMonoBehaviour, script, &error);
    EXPECT_EQ(error, "");
    return static_cast<MonoBehaviour*>(added);
}

// Without an argument the method is called with no argument array at all, not with an array
// holding null. A script method that takes a string can therefore not be given null through this
// helper.
std::string Probe(const char* method, const char* argument = nullptr)
{
    void* arguments[] = {argument != nullptr ? CreateScriptingString(argument) : nullptr};
    return StringResult(CallStaticMethodByName(ScriptsClass("PassProbe"), method, argument != nullptr ? arguments : nullptr));
}

// The values are passed by address and by position, so their order here must match the script
// method's parameters. In the rows of the tab test, state 1 goes with a focused control that was
// not met, 2 with one that nothing follows, 3 with one that something follows, and 0 with no
// search at all.
std::string TabCase(int focused, int state, int first, int previous, int next, int last, int direction)
{
    void* arguments[] = {&focused, &state, &first, &previous, &next, &last, &direction};
    return Case("EndTabSearch", arguments);
}

// Looks for the part anywhere in a message, over everything logged since the body began. Nothing
// is removed between cases, so a check that a text is absent must come before the call that logs
// it.
bool AnyLogged(const std::string& part)
{
    for (const std::string& message : gLogged)
    {
        if (message.find(part) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

// Checking the declaring class as well as the pointer catches an index that resolves to a method
// of another class.
TEST(GUICoreTest, TheEngineFindsTheGUIEntryPointsInTheEngineAssembly)
{
    RunInGUICorePlayer(
        []
        {
            const ScriptingClassTable& table = GetScriptingClassTable();
            const std::pair<ScriptingClassIndex, const char*> entries[] = {
                {kScriptingSetBeginGUIArguments, "GUIUtility"},
                {kScriptingBeginGUI, "GUIUtility"},
                {kScriptingEndGUI, "GUIUtility"},
                {kScriptingBeginTabControlSearch, "GUIUtility"},
                {kScriptingEndTabControlSearch, "GUIUtility"},
                {kScriptingInternalGetKeyboardControl, "GUIUtility"},
                {kScriptingInternalSetKeyboardControl, "GUIUtility"},
                {kScriptingBeginWindows, "GUI"},
            };
            for (const auto& [index, className] : entries)
            {
                MonoMethod* method = table.GetMethod(index);
                // A missing method ends the loop here, because the next lines need the method. A
                // wrong class or namespace is only recorded, so the remaining entries are still
                // checked.
                ASSERT_NE(method, nullptr) << index;
                EXPECT_STREQ(mono_class_get_name(mono_method_get_class(method)), className) << index;
                EXPECT_STREQ(mono_class_get_namespace(mono_method_get_class(method)), "OrvexEngine") << index;
            }
        });
}

// In the key descriptions the prefixes add up in the modifiers: # is 1, ^ is 2, & is 4 and % is 8,
// so "^%f5" gives 2 + 8 = 10. A plain "a" carries its character 97, while "#a" carries 0. An
// upper-case "A" gives the same event as "a", and an unknown key name throws.
TEST(GUICoreTest, EventsFilterByTheGUIStateAndCompareByKeyOrPosition)
{
    RunInGUICorePlayer(
        []
        {
            // Key-down: 11 filtered, 11 for control 3, 11 for the active
            // control 5; a repaint that is not current reads 7, current 7 for
            // everyone; the key-down no longer current reads 4; used stays 12.
            EXPECT_EQ(Case("FilteringWithTheGUIDisabled"), "11 11 11 7 7 7 4 12");
            // Type/modifiers/key code/character.
            EXPECT_EQ(Case("KeyDescriptions"), "#a=4/1/97/0 a=4/0/97/97 A=4/0/97/97 ^%f5=4/10/286/0 "
                                               "&[enter]=4/4/271/10 Space=4/0/32/32 #home=4/1/278/0 "
                                               "leftArrow=4/0/276/0 %Alpha3=4/8/51/0 nosuchkey=ArgumentException");
            // Same key with another character equal; other modifiers, type,
            // null, non-events unequal; pointers by position; other types
            // never equal another event. Then the three hash forms.
            EXPECT_EQ(Case("EqualityAndHashCodes"), "True False False False False True False False True True True True");
        });
}

// These cases do not depend on the GUI bindings, so there is no skip, and they need no behaviour
// or repaint.
TEST(GUICoreTest, ThePassFrameRefusesForeignExceptionsAndUsedEventsTakeNoIDs)
{
    RunInGUICorePlayer(
        []
        {
            EXPECT_EQ(Case("EndFromExceptionRefusals"), "False False False True True 80131500");
            EXPECT_EQ(Case("RequiresAPass"), "ArgumentException ArgumentException ArgumentException");
            EXPECT_EQ(Case("UsedEventTakesNoIDs"), "-1,-1,-1,-1,-1,-1 0 0 pending");
        });
}

TEST(GUICoreTest, TheTabSearchMovesTheFocusByWhereItEnded)
{
    RunInGUICorePlayer(
        []
        {
            EXPECT_EQ(Case("BeginTabSearchResets"), "1 0000");
            struct TabCaseRow
            {
                const char* what;
                // In the order TabCase takes them. The last field is filled from the second
                // control after the focused one: with only 20 after 10, next is 20 and last stays
                // 0, which is why going backward from there clears the focus instead of wrapping.
                int focused, state, first, previous, next, last, direction;
                const char* focus;
            };
            const TabCaseRow rows[] = {
                // The focused control was not met (also nothing focused).
                {"not met, forward", 99, 1, 10, 30, 0, 0, 1, "10"},
                {"nothing focused, forward", 0, 1, 10, 30, 0, 0, 1, "10"},
                {"not met, backward clears", 99, 1, 10, 30, 0, 0, -1, "0"},
                // Forward from the last focusable control wraps to the first.
                {"wrap from the last", 30, 2, 10, 20, 0, 0, 1, "10"},
                {"forward to the next", 20, 3, 10, 10, 30, 0, 1, "30"},
                // Backward from the first: the last control when at least
                // two follow, else the focus is cleared.
                {"first, two after", 10, 3, 10, 0, 20, 30, -1, "30"},
                {"first, one after", 10, 3, 10, 0, 20, 0, -1, "0"},
                {"first, none after", 10, 2, 10, 0, 0, 0, -1, "0"},
                {"backward to the previous", 20, 3, 10, 10, 30, 0, -1, "10"},
                // Another direction changes nothing.
                {"direction 0", 20, 3, 10, 10, 30, 0, 0, "20"},
            };
            for (const TabCaseRow& row : rows)
                EXPECT_EQ(TabCase(row.focused, row.state, row.first, row.previous, row.next, row.last, row.direction),
                          row.focus)
                    << row.what;
            // This has to come before the call below, which logs that message on purpose.
            EXPECT_FALSE(AnyLogged("before it began"));
            // Without a search the end only reports, naming the direction.
            EXPECT_EQ(TabCase(20, 0, 10, 10, 30, 0, -1), "20");
            // The -1 in the message is the direction passed just above, so a message that leaves
            // the direction out fails here. The focus of 20 came back unchanged.
            EXPECT_TRUE(AnyLogged("direction -1"));
        });
}

// Colours and rectangles are compared in their printed form, so a change in the number of decimals
// fails this test as much as a change of value.
TEST(GUICoreTest, ContentStateAndHintsHoldTheirValues)
{
    RunInGUICorePlayer(
        []
        {
            EXPECT_EQ(Case("FocusKinds"), "10101");
            EXPECT_EQ(Case("ScratchAndHints"), "True second 0 0 True 2 False y [] []");
            EXPECT_EQ(Case("TooltipFields"), "tip tip tip tip");
            EXPECT_EQ(Case("HintsDiffer"), "8 True");
            EXPECT_EQ(Case("InitialState"), "10 -1 -1 RGBA(1.000, 1.000, 1.000, 1.000) False True "
                                            "(x:0.00, y:0.00, width:1.00, height:1.00) True True True");
        });
}

TEST(GUICoreTest, NamedControlsAnswerTheFocusedName)
{
    // The brackets make an empty name visible: the name is empty before and after, and "seven" in
    // between.
    RunInGUICorePlayer([] { EXPECT_EQ(Case("NamesOfFocusedControls"), "[] seven []"); });
}

TEST(GUICoreTest, AScriptsOnGUIRunsInsideThePassAndAnAbortEndsIt)
{
    SKIP_WITHOUT_GUI_BINDINGS();
    RunInGUICorePlayer(
        []
        {
            // The probe must exist before the repaint, since its journal is filled from its OnGUI.
            AddPassProbe();
            GetGUIManager().Repaint();
            // Layout then repaint, both inside the pass, for this script.
            EXPECT_EQ(Probe("Take"), "8:True:True 7:True:True");
            EXPECT_EQ(Probe("State"), "False True True");
            // Take hands over only what was journaled since the previous Take, so the next one
            // shows two entries and not four.
            Probe("SetMode", "abort");
            GetGUIManager().Repaint();
            EXPECT_EQ(Probe("Take"), "8:True:True 7:True:True");
            // Ended by the exit exception: the pass is closed, the event stays.
            EXPECT_EQ(Probe("State"), "False True False");
            // The abort is a normal way to leave the pass and must not be reported as an error.
            // The check stands before the cases below, which throw on purpose.
            EXPECT_EQ(gLoggedExceptions, 0);
            // The pointer is checked first because the next line reads through it. An empty list
            // there means the aborted pass left no clip open.
            ASSERT_NE(GetGUIClipPtr(), nullptr);
            EXPECT_TRUE(GetGUIClip().GetEntries().empty());
            EXPECT_EQ(Case("ExitWrappedOnceEndsThePass"), "True False True");
            EXPECT_EQ(Case("EndGUIReleasesAfterAThrow"), "NullReferenceException False True True");
        });
}

// The six numbers of each matrix are its first two rows: factor of x, factor of y, offset. The
// pivot must map to itself: rotating (10, 20) gives 30 - 20 = 10 and 10 + 10 = 20, and scaling it
// gives 2 * 10 - 10 = 10 and 3 * 20 - 40 = 20. The matrices follow the repaint entry alone.
TEST(GUICoreTest, PivotsAndBoxesInsideThePass)
{
    SKIP_WITHOUT_GUI_BINDINGS();
    RunInGUICorePlayer(
        []
        {
            AddPassProbe();
            Probe("SetMode", "pivot");
            GetGUIManager().Repaint();
            // Rotation by 90 degrees about (10, 20): x' = 30 - y, y' = x + 10;
            // scaling by (2, 3) about it: x' = 2x - 10, y' = 3y - 40.
            EXPECT_EQ(Probe("Take"), "8:True:True 7:True:True rotate 0.00 -1.00 30.00 1.00 0.00 10.00 "
                                     "scale 2.00 0.00 -10.00 0.00 3.00 -40.00");
            // A box takes one passive ID in every event and no tooltip.
            Probe("SetMode", "box");
            // The count must be the same in layout and repaint, because IDs are handed out in call
            // order and a difference would shift those of the controls that follow.
            GetGUIManager().Repaint();
            EXPECT_EQ(Probe("Take"), "8:True:True ids 2 tip [] 7:True:True ids 2 tip []");
        });
}

TEST(GUICoreTest, FocusNotifiesMovesAndFollowsNames)
{
    SKIP_WITHOUT_GUI_BINDINGS();
    RunInGUICorePlayer(
        []
        {
            // A move from 42 to 43 reports the loss before the gain, and clearing the focus
            // reports a loss alone and leaves 0.
            EXPECT_EQ(Case("FocusNotifications"), "lost(42) gained(42) lost(42) gained(43) lost(43) | 0");
            // From an unknown ID forward to the first, backward to the last;
            // past the ends round to the other end; an empty list keeps the
            // focus.
            EXPECT_EQ(Case("MoveFocusAlongTheList"), "10 30 30 10 30 30 5");
            EXPECT_EQ(Case("FocusByName"), "77");
        });
}

TEST(GUICoreTest, StylesSkinsAndTheStateReachTheirNativeSide)
{
    SKIP_WITHOUT_GUI_BINDINGS();
    RunInGUICorePlayer(
        []
        {
            EXPECT_EQ(Case("HeightDependsOnWidth"), "True False False");
            EXPECT_EQ(Case("CursorFlashSpeeds"), "2 0");
            // Called directly and not through Case, because the style object itself is needed and
            // not a text.
            MonoObject* style = CallStaticMethodByName(ScriptsClass("GuiCoreCases"), "StyleWithEighthLookChanged", nullptr);
            ASSERT_NE(style, nullptr);
            const int pointerOffset = FindFieldOffset(mono_object_get_class(style), "m_Ptr");
            ASSERT_GE(pointerOffset, 0);
            // The offset counts from the start of the managed object, and what is stored there is
            // the address of the native style. Reading it directly shows whether a change made in
            // script reached the native record.
            const ::GUIStyle* native =
                *reinterpret_cast<::GUIStyle* const*>(reinterpret_cast<const char*>(style) + pointerOffset);
            ASSERT_NE(native, nullptr);
            // Red and blue have different values, so swapped channels would show.
            EXPECT_FLOAT_EQ(native->m_OnFocused.textColor.r, 0.25F);
            EXPECT_FLOAT_EQ(native->m_OnFocused.textColor.b, 0.75F);
            EXPECT_EQ(native->m_Padding.left, 6);
            // Skins made from script need the script object of their class.
            ASSERT_NE(CreateMonoScriptForClass(GetMonoManager().FindClass("GUISkin", false)), nullptr);
            EXPECT_EQ(Case("SkinLookups"), "True True True True button True True True RGBA(1.000, 0.000, 0.000, 1.000)");
            // Looking up a style the skin does not have is expected to log the name in quotes.
            EXPECT_TRUE(std::any_of(gLogged.begin(), gLogged.end(),
                                    [](const std::string& message) { return message.find("'nope'") != std::string::npos; }));
            EXPECT_EQ(Case("TooltipAfterReset"), "tip [] [] tip True");
        });
}

TEST(GUICoreTest, TheBuiltinSkinIsReadFromTheDataWithEveryNativeRecordFilled)
{
    SKIP_WITHOUT_GUI_BINDINGS();
    RunInGUICorePlayer(
        []
        {
            // Each style name is followed by a comma, the last one too. The 24 and the 6 near the
            // end are the button's fixed height and left padding, which are read again from the
            // native side below.
            EXPECT_EQ(Case("BuiltinSkin"),
                      "GameSkin box,button,toggle,label,window,textfield,textarea,horizontalslider,"
                      "horizontalsliderthumb,verticalslider,verticalsliderthumb,horizontalscrollbar,"
                      "horizontalscrollbarthumb,horizontalscrollbardecrease,horizontalscrollbarincrease,"
                      "verticalscrollbar,verticalscrollbarthumb,verticalscrollbardecrease,verticalscrollbarincrease,"
                      "scrollview, True 30 24 6 True");
            MonoObject* button = CallStaticMethodByName(ScriptsClass("GuiCoreCases"), "BuiltinButton", nullptr);
            ASSERT_NE(button, nullptr);
            const int pointerOffset = FindFieldOffset(mono_object_get_class(button), "m_Ptr");
            const ::GUIStyle* native =
                *reinterpret_cast<::GUIStyle* const*>(reinterpret_cast<const char*>(button) + pointerOffset);
            ASSERT_NE(native, nullptr);
            // Filled from the file by the refresh after the read.
            EXPECT_EQ(native->m_FixedHeight, 24.0F);
            EXPECT_EQ(native->m_Padding.left, 6);
            EXPECT_EQ(native->m_Border.top, 2);
            EXPECT_EQ(native->m_Alignment, 4);
            // Any ID other than 0 will do: it shows that the background refers to an object,
            // without tying the test to a particular one.
            EXPECT_NE(native->m_Normal.background.GetInstanceID(), 0);
            EXPECT_FLOAT_EQ(native->m_Normal.textColor.r, 0.9F);
            // Changes after the read reach it too.
            CallStaticMethodByName(ScriptsClass("GuiCoreCases"), "ChangeBuiltinButton", nullptr);
            // The pointer was taken before the change, so this also requires that the change is
            // written into the same native record and does not replace it. Red falls from 0.9 to
            // 0.
            EXPECT_FLOAT_EQ(native->m_Normal.textColor.r, 0.0F);
            EXPECT_FLOAT_EQ(native->m_Normal.textColor.g, 1.0F);
            EXPECT_EQ(native->m_Padding.top, 9);

            // Setting the skin to null in a pass selects the built-in one.
            AddPassProbe();
            // The skin's name is expected in both events, so the built-in skin must be in force in
            // the layout as well as in the repaint.
            Probe("SetMode", "skin");
            GetGUIManager().Repaint();
            EXPECT_EQ(Probe("Take"), "8:True:True skin GameSkin 7:True:True skin GameSkin");
        });
}
