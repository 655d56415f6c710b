// A script behaviour's side of the immediate-mode GUI call, with the GUI
// entries of the class table and the EndGUIFromException lookup pointed at
// the test scripts' GuiProbe.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Directs the native GUI calls to GuiProbe, whose log TakeGUICalls reads. It writes to the
// process-wide class table through a const_cast and looks up script classes, so it has to run
// inside a player that has loaded the test scripts; Run sees to that.
void PointGUIEntriesAtProbe()
{
    MonoClass* probe = ScriptsClass("GuiProbe");
    ASSERT_NE(probe, nullptr);
    // The engine assembly's GUIUtility has no such members yet: the table is
    // filled here as the engine would fill it from there.
    ScriptingClassTable& table = const_cast<ScriptingClassTable&>(GetScriptingClassTable());
    table.entries[kScriptingSetBeginGUIArguments] = ScriptMethodOf(probe, "SetBeginGUIArguments");
    table.entries[kScriptingBeginGUI] = ScriptMethodOf(probe, "BeginGUI");
    table.entries[kScriptingEndGUI] = ScriptMethodOf(probe, "EndGUI");
    SetEndGUIFromExceptionClass(probe);
}

// Chooses what GuiUser does in its OnGUI. The field is static, so the choice holds for every
// GuiUser until the next call. A string is a reference type, so Mono takes the object itself here
// and not the address of a variable.
void SetGuiBehaviour(const char* behaviour)
{
    MonoClassField* field = mono_class_get_field_from_name(ScriptsClass("GuiUser"), "behaviour");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ScriptsClass("GuiUser")), field,
                                CreateScriptingString(behaviour));
}

void AcceptExceptions(bool accept)
{
    MonoClassField* field = mono_class_get_field_from_name(ScriptsClass("GuiProbe"), "acceptExceptions");
    MonoBoolean value = accept ? 1 : 0;
    // A bool is a value type, so here Mono wants the address of the value, unlike the string in
    // SetGuiBehaviour.
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ScriptsClass("GuiProbe")), field, &value);
}

// Global because the log callback is a plain function and has no user data to count into. Reset it
// before each measured call.
int gLoggedExceptions = 0;

void CountExceptions(const char*, const char*, LogType type)
{
    if (type == kLogTypeException)
        ++gLoggedExceptions;
}

// Returns the calls recorded since the last take and empties the record, so each expectation
// covers one DoGUI call.
std::string TakeGUICalls()
{
    return StringOf(CallScripts("GuiProbe", "TakeCalls"));
}

// Button 1 is read back through GuiProbe's CurrentButton to check that the managed event carries
// the native values.
InputEvent MouseDown()
{
    InputEvent event;
    event.type = InputEvent::kMouseDown;
    event.button = 1;
    return event;
}

class ScriptGUICallbackTest : public testing::Test
{
protected:
    // Every test body goes through here, so the GUI entries are set before the first DoGUI call.
    static void Run(const std::function<void()>& body)
    {
        RunInScriptPlayer(
            [&]
            {
                PointGUIEntriesAtProbe();
                body();
            });
    }
};

TEST_F(ScriptGUICallbackTest, WithoutOnGUIOrInstanceNothingIsCalled)
{
    Run(
        []
        {
            MonoBehaviour* silent = AddScript(MakeGameObject("Silent"), "Silent");
            EXPECT_FALSE(silent->DoGUI(MouseDown(), true, true, false, 0));
            MonoBehaviour* user = AddScript(MakeGameObject("User"), "GuiUser");
            // The behaviour stays alive natively without its managed half, so DoGUI has no object
            // to call OnGUI on.
            user->ReleaseMonoInstance();
            EXPECT_FALSE(user->DoGUI(MouseDown(), true, true, false, 0));
            // Not even the managed pass is begun, and the empty journal shows that Start was not
            // sent either.
            EXPECT_EQ(TakeGUICalls(), "");
            EXPECT_EQ(TakeJournal(), "");
        });
}

TEST_F(ScriptGUICallbackTest, OnGUIRunsInsideTheManagedPassAndMarkingTheEventUsedIsTheResult)
{
    Run(
        []
        {
            MonoBehaviour* user = AddScript(MakeGameObject("User"), "GuiUser");
            TakeJournal();
            // Begin receives the behaviour's instance ID as its second argument.
            const std::string id = std::to_string(user->GetInstanceID());

            EXPECT_FALSE(user->DoGUI(MouseDown(), true, false, true, 0));
            // Start comes first, once; the managed event is the native one.
            EXPECT_EQ(TakeJournal(), "GuiUser.Start OnGUI:0");
            EXPECT_EQ(IntResultOf(CallScripts("GuiProbe", "CurrentButton")), 1);
            // DoGUI's last argument arrives as the first one of Begin, 0 here and 2 below. Its
            // third argument arrives as the first flag of EndGUI, False here and True below.
            EXPECT_EQ(TakeGUICalls(), "Begin(0," + id + ",True,True) BeginGUI EndGUI(False,True,True)");

            SetGuiBehaviour("use");
            // With "use" OnGUI marks the event as used, and that becomes the return value. The
            // journal then holds no second Start.
            EXPECT_TRUE(user->DoGUI(MouseDown(), false, true, false, 2));
            EXPECT_EQ(TakeJournal(), "OnGUI:0");
            EXPECT_EQ(TakeGUICalls(), "Begin(2," + id + ",False,True) BeginGUI EndGUI(True,False,True)");
            EXPECT_TRUE(user->GetUseGUILayout());
        });
}

TEST_F(ScriptGUICallbackTest, TheIDListSurvivesAndAClearedOneIsReplacedWithAnError)
{
    Run(
        []
        {
            MonoBehaviour* user = AddScript(MakeGameObject("User"), "GuiUser");
            user->DoGUI(MouseDown(), true, true, false, 0);
            MonoObject* first = CallScripts("GuiProbe", "LastList");
            ASSERT_NE(first, nullptr);
            // The native getter hands out the very object that the managed pass worked with, and
            // the next pass gets it again.
            EXPECT_EQ(user->GetGUIIDList(), first);
            user->DoGUI(MouseDown(), true, true, false, 0);
            EXPECT_EQ(CallScripts("GuiProbe", "LastList"), first);

            CallScripts("GuiProbe", "ClearList");
            ErrorLog errors;
            MonoObject* replaced = user->GetGUIIDList();
            ASSERT_NE(replaced, nullptr);
            EXPECT_NE(replaced, first);
            EXPECT_EQ(errors.Count("GUI ID List is invalid. Recreating GUI ID List: User class: GuiUser"), 1)
                << errors.Text();
            // Replacing the list logs this one error and nothing else. The replacement is kept, so
            // the next call returns the same object.
            EXPECT_EQ(errors.Entries().size(), 1u) << errors.Text();
            EXPECT_EQ(user->GetGUIIDList(), replaced);
        });
}

TEST_F(ScriptGUICallbackTest, AnExceptionAcceptedByTheGUIIsSilentAnyOtherIsLoggedAndTheEventUnused)
{
    Run(
        []
        {
            MonoBehaviour* user = AddScript(MakeGameObject("User"), "GuiUser");
            TakeJournal();
            // An accepted exception keeps the state the event had when it was thrown: used after
            // "use-then-throw", unused after "throw". One that is not accepted is logged once and
            // makes the result false even if OnGUI had used the event.
            struct Case
            {
                const char* behaviour;
                bool accept;
                bool expectedUsed;
                int expectedErrors;
            };
            const Case cases[] = {
                {"use-then-throw", true, true, 0},
                {"throw", true, false, 0},
                {"use-then-throw", false, false, 1},
                {"throw", false, false, 1},
            };
            for (const Case& test : cases)
            {
                SetGuiBehaviour(test.behaviour);
                AcceptExceptions(test.accept);
                gLoggedExceptions = 0;
                // The callback is installed just around DoGUI, so the count belongs to this case
                // alone.
                SetLogCallback(&CountExceptions, false);
                EXPECT_EQ(user->DoGUI(MouseDown(), true, true, false, 0), test.expectedUsed) << test.behaviour;
                SetLogCallback(nullptr, false);
                EXPECT_EQ(gLoggedExceptions, test.expectedErrors) << test.behaviour;
                // The pass is not ended a second time after an exception.
                const std::string calls = TakeGUICalls();
                // The opening parenthesis matters: "EndGUI(" does not match inside
                // "EndGUIFromException(", so the two searches tell the normal end from the
                // exceptional one.
                EXPECT_NE(calls.find("FromException("), std::string::npos) << calls;
                EXPECT_EQ(calls.find("EndGUI("), std::string::npos) << calls;
            }
        });
}

TEST_F(ScriptGUICallbackTest, TheManagedEventCarriesEveryFieldAndACopyOfTheCommandName)
{
    Run(
        []
        {
            InputEvent event;
            event.type = InputEvent::kKeyDown;
            event.mousePosition = Vector2f(10.5F, -3.0F);
            event.delta = Vector2f(1.0F, 2.0F);
            event.button = 2;
            event.modifiers = 5;
            event.pressure = 0.75F;
            event.clickCount = 3;
            // A character above 0xFF, which would be damaged if it passed through a single byte on
            // the way.
            event.character = 0x263A;
            event.keycode = 273;
            event.SetCommandName("SelectAll");
            MonoObject* managed = CreateManagedEvent(event);
            ASSERT_NE(managed, nullptr);
            // Overwrites the native buffer after the managed event was made. The new text has nine
            // characters like "SelectAll", so it fits the same buffer, and reading the old name
            // back proves that the managed side holds a copy.
            std::strcpy(event.commandName, "Changed!!");

            InputEvent back;
            ASSERT_TRUE(ReadManagedEvent(managed, back));
            EXPECT_EQ(back.type, event.type);
            EXPECT_EQ(back.mousePosition.x, 10.5F);
            EXPECT_EQ(back.mousePosition.y, -3.0F);
            EXPECT_EQ(back.delta.y, 2.0F);
            EXPECT_EQ(back.button, 2);
            EXPECT_EQ(back.modifiers, 5);
            EXPECT_EQ(back.pressure, 0.75F);
            EXPECT_EQ(back.clickCount, 3);
            EXPECT_EQ(back.character, 0x263A);
            EXPECT_EQ(back.keycode, 273);
            ASSERT_NE(back.commandName, nullptr);
            EXPECT_STREQ(back.commandName, "SelectAll");
            // A null managed event is reported through the return value and does not crash.
            EXPECT_FALSE(ReadManagedEvent(nullptr, back));
        });
}
} // namespace
