// The GUI manager's event dispatch in a running player (one child process
// per test), with the test assembly's GuiEntries standing in for the engine
// assembly's GUI entry points and GuiScript behaviours journaling what their
// OnGUI sees.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/GUI/GUITestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
int gLoggedExceptions = 0;

// Counts by type alone and ignores the texts, so warnings and plain errors logged during a
// dispatch leave the count unchanged.
void CountExceptions(const char*, const char*, LogType type)
{
    if (type == kLogTypeException)
        ++gLoggedExceptions;
}

InputEvent Event(int type, float x = 0.0F, float y = 0.0F)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return event;
}

InputEvent Key(int character, int modifiers = 0)
{
    InputEvent event = Event(InputEvent::kKeyDown);
    event.character = UInt16(character);
    event.modifiers = modifiers;
    return event;
}

void Dispatch(const InputEvent& event)
{
    GetGUIManager().QueueEvent(event);
    GetGUIManager().DispatchQueuedEvents();
}

// The journal entries of one behaviour call: its begin, OnGUI and end.
std::string Call(const std::string& who, int type, bool layout, bool windowsFlag)
{
    // The flag says whether the behaviour uses GUI layout, not whether this is the layout phase,
    // so it is the same for type 8 and for the event itself. Call("A", 0, true, false) gives
    // "Begin(0,0,A,True,own) BeginGUI A:0 End(True,False,own)".
    const std::string flag = layout ? "True" : "False";
    return "Begin(" + std::to_string(type) + ",0," + who + "," + flag + ",own) BeginGUI " + who + ":" +
           std::to_string(type) + " End(" + flag + "," + (windowsFlag ? "True" : "False") + ",own)";
}

// The expected entries of the windows' pass; unlike a behaviour's call, it has no End entry.
std::string Windows(int type)
{
    return "Begin(" + std::to_string(type) + ",0,0,True,W) BeginGUI Windows(" + std::to_string(type) + ",0,W,0)";
}

// The behaviours are added as B, A. Type 8, the layout phase, keeps that order; the mouse down,
// type 0, goes by rising depth, so A (0) comes before B (1). In the layout phase the windows go
// first and the last behaviour carries the windows flag; in the dispatch the windows go right
// before B, and B carries it.
TEST(GUIDispatchTest, AMouseDownIsLaidOutThenDispatchedInDepthOrderWithTheWindowsBeforeDepthOne)
{
    RunInGUIPlayer(
        []
        {
            Configure("A", "depth=0");
            Configure("B", "depth=1");
            AddGUIScript("B");
            AddGUIScript("A");
            Dispatch(Event(InputEvent::kMouseDown, 5.0F, 6.0F));
            EXPECT_EQ(TakeGUIJournal(), Windows(8) + " " + Call("B", 8, true, false) + " " + Call("A", 8, true, true) +
                                            " " + Call("A", 0, true, false) + " " + Windows(0) + " " +
                                            Call("B", 0, true, true) + " SetKeyboardControl(0)");
            EXPECT_FALSE(GetGUIManager().GetMouseUsed());
            EXPECT_TRUE(GetGUIManager().AnyTouchesOnScreen());
        });
}

// With no behaviour at depth 1, the windows go before the last behaviour in the dispatch.
TEST(GUIDispatchTest, EqualDepthsKeepCollectionOrderAndTheLastTakesTheWindows)
{
    RunInGUIPlayer(
        []
        {
            for (const char* name : {"a", "b", "c"})
            {
                Configure(name, "depth=0");
                AddGUIScript(name);
            }
            Dispatch(Event(InputEvent::kMouseUp));
            EXPECT_EQ(CallOrder(TakeGUIJournal()), "W a b c* | a b W c*");
            // A repaint runs back to front: the windows' call comes first and the behaviours are
            // reversed to c b a, with the flag still on c.
            GetGUIManager().Repaint();
            EXPECT_EQ(CallOrder(TakeGUIJournal()), "W a b c* | W c* b a");
        });
}

// A mouse move causes no script call. It is only remembered as the last event, and its point
// (30,40) is what both passes of the next repaint report. The ignored event at (1,1) is dropped
// without replacing it.
TEST(GUIDispatchTest, MovesOnlyPlaceTheNextRepaintAndIgnoredEventsAreDropped)
{
    RunInGUIPlayer(
        []
        {
            Configure("A", "where");
            AddGUIScript("A");
            // Set so that the end of the test can show that a repaint clears it.
            GetInputManager().SetTextFieldInput(true);
            Dispatch(Event(InputEvent::kMouseMove, 30.0F, 40.0F));
            EXPECT_EQ(TakeGUIJournal(), "");
            Dispatch(Event(InputEvent::kIgnore, 1.0F, 1.0F));
            EXPECT_EQ(GetGUIManager().GetQueuedEventCount(), 0u);
            EXPECT_EQ(GetGUIManager().GetLastEvent().mousePosition, Vector2f(30.0F, 40.0F));
            GetGUIManager().Repaint();
            EXPECT_EQ(CallOrder(TakeGUIJournal()), "W A*@30,40 | W A*@30,40");
            EXPECT_FALSE(GetInputManager().GetTextFieldInput());
        });
}

// A behaviour without layout gets the event in one call with both flags False, and when it is
// alone there is neither a layout phase nor a windows call. With Laid added, Direct still goes
// first, ahead of the layout phase.
TEST(GUIDispatchTest, BehavioursWithoutLayoutAreCalledOnceDirectlyBeforeTheLayoutPhase)
{
    RunInGUIPlayer(
        []
        {
            AddGUIScript("Direct")->SetUseGUILayout(false);
            Dispatch(Event(InputEvent::kMouseUp));
            EXPECT_EQ(TakeGUIJournal(), Call("Direct", 1, false, false));
            AddGUIScript("Laid");
            Dispatch(Event(InputEvent::kKeyDown));
            EXPECT_EQ(CallOrder(TakeGUIJournal()), "Direct W Laid* | W Laid*");
        });
}

TEST(GUIDispatchTest, TabSearchesRunBackwardsForShiftTabAndEndOnlyWhenNoControlUsedTheKey)
{
    RunInGUIPlayer(
        []
        {
            AddGUIScript("A");
            struct Case
            {
                int character;
                int modifiers;
                const char* setting;
                const char* expectedEnd;
            };
            // Tab with modifier 1 and the character 25 alone both search backwards (-1), plain tab
            // forwards (1). With use=4 a control uses the key, so the search begins but has no
            // EndTab; the letter starts no search at all.
            const Case cases[] = {
                {9, 0, "", "EndTab(1)"}, {9, 1, "", "EndTab(-1)"}, {25, 0, "", "EndTab(-1)"},
                {9, 0, "use=4", ""},     {'a', 0, "", ""},
            };
            for (const Case& test : cases)
            {
                Configure("A", test.setting);
                Dispatch(Key(test.character, test.modifiers));
                const std::string journal = TakeGUIJournal();
                // rfind with position 0 tests for a prefix: the search has to begin before the
                // layout phase. The substr below runs to the journal's end, so EndTab must also be
                // the last entry.
                const bool searched = journal.rfind("BeginTab", 0) == 0;
                EXPECT_EQ(searched, test.character != 'a') << journal;
                const size_t end = journal.find("EndTab");
                EXPECT_EQ(end == std::string::npos ? "" : journal.substr(end), test.expectedEnd) << journal;
            }
        });
}

// Follows one mark through: a used click sets it, an unused click leaves it, a call made outside a
// repaint does not change it, and a repaint clears it unless a script sets it during that repaint.
// The number in a setting is the event type at which the script acts: 0 for the mouse down, 7 for
// the repaint.
TEST(GUIDispatchTest, TheMouseUsedMarkIsKeptByUsedClicksAndSetOnlyWhileRepainting)
{
    RunInGUIPlayer(
        []
        {
            Configure("A", "use=0 mouseUsed=0");
            AddGUIScript("A");
            Dispatch(Event(InputEvent::kMouseDown));
            const std::string used = TakeGUIJournal();
            EXPECT_EQ(used.find("SetKeyboardControl"), std::string::npos) << used;
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());

            // An unused click takes keyboard control away and keeps the mark.
            Configure("A", "mouseUsed=0");
            Dispatch(Event(InputEvent::kMouseDown));
            EXPECT_NE(TakeGUIJournal().find("SetKeyboardControl(0)"), std::string::npos);
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());

            GetGUIManager().SetMouseUsed(false);
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());
            GetGUIManager().Repaint();
            EXPECT_FALSE(GetGUIManager().GetMouseUsed());
            Configure("A", "mouseUsed=7");
            GetGUIManager().Repaint();
            EXPECT_TRUE(GetGUIManager().GetMouseUsed());

            // Without any GUI behaviour the dispatch only clears the mark.
            DestroyObjectImmediate(FindBehaviour("A"), false);
            // Drops the entries of the earlier clicks and repaints, so that the empty journal
            // below speaks for the last click alone.
            TakeGUIJournal();
            Dispatch(Event(InputEvent::kMouseDown));
            EXPECT_EQ(TakeGUIJournal(), "");
            EXPECT_FALSE(GetGUIManager().GetMouseUsed());
        });
}

// The focus goes first to Low, the lower depth, though High was added first. Set by hand to High,
// it stays there through the next key, and it returns to Low once High is destroyed.
TEST(GUIDispatchTest, KeyboardFocusStaysWithALiveHolderAndMovesToTheLowestDepthWhenItGoes)
{
    RunInGUIPlayer(
        []
        {
            Configure("Low", "depth=-1");
            Configure("High", "depth=3");
            MonoBehaviour* high = AddGUIScript("High");
            MonoBehaviour* low = AddGUIScript("Low");
            Dispatch(Event(InputEvent::kKeyDown));
            EXPECT_EQ(GetGUIManager().GetKeyboardFocusID(), low->GetInstanceID());
            GetGUIManager().SetKeyboardScriptInstanceID(high->GetInstanceID());
            Dispatch(Event(InputEvent::kKeyDown));
            EXPECT_EQ(GetGUIManager().GetKeyboardFocusID(), high->GetInstanceID());
            DestroyObjectImmediate(high, false);
            Dispatch(Event(InputEvent::kKeyDown));
            EXPECT_EQ(GetGUIManager().GetKeyboardFocusID(), low->GetInstanceID());
        });
}

// throw=0 makes Thrower raise at the mouse down, so its layout call still completes. In the
// dispatch Thrower is the one due to end with the windows flag; its normal End entry does not
// come, so no name carries the star after the bar.
TEST(GUIDispatchTest, AnOnGUIThatThrowsIsLoggedAndTheOthersStillRun)
{
    RunInGUIPlayer(
        []
        {
            Configure("Thrower", "throw=0");
            AddGUIScript("Thrower");
            AddGUIScript("Other");
            gLoggedExceptions = 0;
            SetLogCallback(&CountExceptions, false);
            Dispatch(Event(InputEvent::kMouseDown));
            SetLogCallback(nullptr, false);
            EXPECT_EQ(CallOrder(TakeGUIJournal()), "W Thrower Other* | W Thrower Other");
            EXPECT_EQ(gLoggedExceptions, 1);
        });
}

TEST(GUIDispatchTest, BehavioursDestroyedAtOnceDuringAPassAreSkipped)
{
    RunInGUIPlayer(
        []
        {
            // expected is in CallOrder's form. In killerSetting, "at" is the event type at which
            // Killer destroys Victim: 8 for layout, 0 for the mouse down, 7 for the repaint.
            struct Case
            {
                int type;
                const char* killerSetting;
                const char* victimSetting;
                const char* expected;
            };
            // Layout: the victim, collected, is gone before its layout call.
            // Dispatch: front to back, the killer first. Repaint: back to
            // front, the killer (higher depth) first.
            const Case cases[] = {
                {InputEvent::kMouseDown, "destroy=Victim at=8", "", "W Killer Other* | W Killer* Other"},
                {InputEvent::kMouseDown, "depth=0 destroy=Victim at=0", "depth=0",
                 "W Killer Victim Other* | Killer W Other*"},
                {InputEvent::kRepaint, "depth=1 destroy=Victim at=7", "depth=0",
                 "W Killer Victim Other* | W Other Killer*"},
            };
            for (const Case& test : cases)
            {
                Configure("Killer", test.killerSetting);
                Configure("Victim", test.victimSetting);
                MonoBehaviour* killer = AddGUIScript("Killer");
                AddGUIScript("Victim");
                MonoBehaviour* other = AddGUIScript("Other");
                if (test.type == InputEvent::kRepaint)
                    GetGUIManager().Repaint();
                else
                    Dispatch(Event(test.type));
                EXPECT_EQ(CallOrder(TakeGUIJournal()), test.expected) << test.killerSetting;
                // Shows that Victim was destroyed and not merely left out of the pass.
                EXPECT_EQ(FindBehaviour("Victim"), nullptr);
                // Leaves no behaviour for the next round, so that its collection order is again
                // Killer, Victim, Other.
                DestroyObjectImmediate(killer, false);
                DestroyObjectImmediate(other, false);
            }
        });
}

// The current behaviour outlasts the dispatch: A still counts as current and focused afterwards,
// until its destruction makes the answer false. Before any behaviour is called the answer is false
// as well.
TEST(GUIDispatchTest, KeyboardFocusOfTheCurrentBehaviourIsFalseOnceItIsDestroyed)
{
    RunInGUIPlayer(
        []
        {
            EXPECT_FALSE(GetGUIManager().CurrentScriptHasKeyboardFocus());
            Configure("A", "focus");
            MonoBehaviour* behaviour = AddGUIScript("A");
            Dispatch(Event(InputEvent::kMouseUp));
            // The layout phase gave A the focus; its dispatch call saw it.
            EXPECT_NE(TakeGUIJournal().find("A:1:focus=True"), std::string::npos);
            EXPECT_TRUE(GetGUIManager().CurrentScriptHasKeyboardFocus());
            DestroyObjectImmediate(behaviour, false);
            EXPECT_FALSE(GetGUIManager().CurrentScriptHasKeyboardFocus());
        });
}

TEST(GUIDispatchTest, WhileAnAuthorizationRequestWaitsOnlyTheDialogReceivesEvents)
{
    RunInGUIPlayer(
        []
        {
            AddGUIScript("A");
            // Has to come before the request, since the dialog's class can be added by name only
            // once its script object exists.
            MakeScriptFor("UserAuthorizationDialog");
            AsyncOperation* request = GetUserAuthorizationManager().RequestUserAuthorization(4);
            Dispatch(Event(InputEvent::kMouseDown));
            const std::string journal = TakeGUIJournal();
            EXPECT_NE(journal.find("Dialog:8"), std::string::npos) << journal;
            EXPECT_NE(journal.find("Dialog:0"), std::string::npos) << journal;
            // A gets neither the layout call nor the click while the request is pending; once
            // DialogResult has answered it, the next click reaches A again.
            EXPECT_EQ(journal.find("A:"), std::string::npos) << journal;
            GetUserAuthorizationManager().DialogResult(false);
            request->Release();
            Dispatch(Event(InputEvent::kMouseDown));
            EXPECT_NE(TakeGUIJournal().find("A:0"), std::string::npos);
        });
}

TEST(GUIDispatchTest, TheWindowsGetANewManagedIDListAfterEveryReloadPointingAtTheirRecord)
{
    RunInGUIPlayer(
        []
        {
            MonoObject* first = GetInGameWindowsIDList();
            ASSERT_NE(first, nullptr);
            MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingIDList);
            EXPECT_EQ(mono_object_get_class(first), klass);
            EXPECT_EQ(NativePointerOf(first), &GetGUIState().m_InGameWindowsIDList);
            // The reload makes a new managed list while the native record stays in the GUI state,
            // so the new list must hold the same address as the old one. From here on first is
            // only compared as an address, not read.
            ASSERT_EQ(GetMonoManager().ReloadAssembly(GetMonoManager().GetAssembliesToLoad()),
                      MonoManager::kReloadCompleted);
            MonoObject* second = GetInGameWindowsIDList();
            ASSERT_NE(second, nullptr);
            EXPECT_NE(second, first);
            EXPECT_EQ(NativePointerOf(second), &GetGUIState().m_InGameWindowsIDList);
        });
}

TEST(GUIDispatchTest, AManagedEventKeepsItsOwnCommandNameAndReadingBackCopiesIt)
{
    RunInGUIPlayer(
        []
        {
            MonoObject* managed = nullptr;
            {
                // The inner block ends the lives of source and holder before the managed event is
                // read again, so a name borrowed from source would not survive to the last check.
                InputEvent source = Event(InputEvent::kKeyDown);
                source.SetCommandName("Duplicate");
                managed = CreateManagedEvent(source);
                ASSERT_NE(managed, nullptr);
                InputEvent holder;
                // A name already held shows that reading replaces it. The pointer check then tells
                // a copy from a shared string, which comparing the text alone could not.
                holder.SetCommandName("Earlier name");
                ASSERT_TRUE(ReadManagedEvent(managed, holder));
                ASSERT_NE(holder.commandName, nullptr);
                EXPECT_NE(holder.commandName, source.commandName);
                EXPECT_STREQ(holder.commandName, "Duplicate");
            }
            // Both records are gone; the managed side's copy is the engine's.
            InputEvent again;
            ASSERT_TRUE(ReadManagedEvent(managed, again));
            EXPECT_STREQ(again.commandName, "Duplicate");
        });
}
} // namespace
