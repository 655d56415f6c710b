// The engine assembly's GUI core in a running player (one child process per
// test): the cases of GuiCoreCases run against the real engine assembly and
// report what they saw as text.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
std::vector<std::string> gLogged;

void Collect(const char* message, const char*, LogType)
{
    gLogged.emplace_back(message);
}

void RunInGUICorePlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/GUICore/Data/GUICore"));
            gLogged.clear();
            SetLogCallback(&Collect, false);
            body();
            SetLogCallback(nullptr, false);
        });
}

std::string Case(const char* name, void** arguments = nullptr)
{
    MonoClass* cases = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "GuiCoreCases");
    EXPECT_NE(cases, nullptr);
    if (cases == nullptr)
        return "";
    MonoObject* result = CallStaticMethodByName(cases, name, arguments);
    return result != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(no result)";
}

std::string TabCase(int focused, int state, int first, int previous, int next, int last, int direction)
{
    void* arguments[] = {&focused, &state, &first, &previous, &next, &last, &direction};
    return Case("EndTabSearch", arguments);
}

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
                ASSERT_NE(method, nullptr) << index;
                EXPECT_STREQ(mono_class_get_name(mono_method_get_class(method)), className) << index;
                EXPECT_STREQ(mono_class_get_namespace(mono_method_get_class(method)), "OrvexEngine") << index;
            }
        });
}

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
            EXPECT_FALSE(AnyLogged("before it began"));
            // Without a search the end only reports, naming the direction.
            EXPECT_EQ(TabCase(20, 0, 10, 10, 30, 0, -1), "20");
            EXPECT_TRUE(AnyLogged("direction -1"));
        });
}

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
