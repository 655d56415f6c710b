// The text editor of the engine assembly in a running player: its
// operations, key bindings and pointer selection, as tables over the blank
// style and the built-in font.

#include "Tests/Mono/TextEditing/TextEditingTestSupport.h"

#include "Runtime/Mono/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
MonoString* Managed(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

std::string Apply(const std::string& text, int cursor, int anchor, const char* operation)
{
    void* arguments[] = {Managed(text), &cursor, &anchor, Managed(operation)};
    return CallScripts("EditorCases", "Apply", arguments);
}

std::string Find(const std::string& text, const char* algorithm, int p)
{
    void* arguments[] = {Managed(text), Managed(algorithm), &p};
    return CallScripts("EditorCases", "Find", arguments);
}

std::string Drag(const std::string& text, int dragStart, int pointerIndex, int snap)
{
    void* arguments[] = {Managed(text), &dragStart, &pointerIndex, &snap};
    return CallScripts("EditorCases", "Drag", arguments);
}

bool Logged(const std::string& part)
{
    const std::vector<std::string>& messages = LoggedMessages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& message) { return message.find(part) != std::string::npos; });
}
} // namespace

// Results read "text cursor anchor" with "= answer" for the operations that
// answer; line breaks show as "|". The lines of "abc|def|ghi" start at 0, 4
// and 8.
TEST(TextEditorTest, OperationsMoveSelectAndEditAsTheirTablesSay)
{
    RunInTextEditingPlayer(
        []
        {
            struct Row
            {
                const char* text;
                int cursor, anchor;
                const char* operation;
                const char* expected;
            };
            const Row rows[] = {
                // The ends hold.
                {"abc", 0, 0, "CursorLeft", "abc 0 0"},
                {"abc", 3, 3, "CursorRight", "abc 3 3"},
                // A selection collapses to its left end on left and down, to
                // its right end on right and up (then moves a line).
                {"abcdef", 4, 2, "CursorLeft", "abcdef 2 2"},
                {"abcdef", 2, 4, "CursorRight", "abcdef 4 4"},
                {"abc\ndef\nghi", 5, 1, "CursorDown", "abc|def|ghi 5 5"},
                {"abc\ndef\nghi", 5, 9, "CursorUp", "abc|def|ghi 5 5"},
                {"abc\ndef", 5, 5, "ExtendUp", "abc|def 1 5"},
                {"abc\ndef", 1, 1, "ExtendDown", "abc|def 5 1"},
                // Spaces are skipped first, then the run of one class.
                {"ab  cd", 6, 6, "DeleteWordBackward", "ab   4 4 = True"},
                {"ab  cd", 4, 4, "DeleteWordBackward", "cd 0 0 = True"},
                {"ab  cd", 0, 0, "DeleteWordBackward", "ab  cd 0 0 = False"},
                {"ab  cd", 0, 0, "DeleteWordForward", "cd 0 0 = True"},
                {"ab  cd", 6, 6, "DeleteWordForward", "ab  cd 6 6 = False"},
                {"abc", 1, 1, "DeleteForward", "ac 1 1 = True"},
                {"abc", 3, 3, "DeleteForward", "abc 3 3 = False"},
                {"abc", 2, 2, "DeleteBackward", "ac 1 1 = True"},
                {"abc", 0, 0, "DeleteBackward", "abc 0 0 = False"},
                {"abcdef", 4, 1, "RemoveSelection", "aef 1 1 = True"},
                {"abcdef", 2, 2, "RemoveSelection", "abcdef 2 2 = False"},
                // Lines and paragraphs.
                {"ab\ncd", 4, 4, "CursorToLineStart", "ab|cd 3 3"},
                {"ab\ncd", 0, 0, "CursorToLineEnd", "ab|cd 2 2"},
                {"ab\ncd\nef", 0, 0, "CursorToNextParagraph", "ab|cd|ef 2 2"},
                {"ab\ncd\nef", 7, 7, "CursorToNextParagraph", "ab|cd|ef 8 8"},
                {"ab\ncd\nef", 7, 7, "CursorToPreviousParagraph", "ab|cd|ef 6 6"},
                {"ab\ncd\nef", 1, 1, "CursorToPreviousParagraph", "ab|cd|ef 0 0"},
                {"a\nbc", 1, 3, "ExtendToPreviousParagraph", "a|bc 0 0"},
                {"ab\ncd\nef", 7, 1, "ExtendToPreviousParagraph", "ab|cd|ef 6 1"},
                {"ab\ncd\nef", 0, 4, "ExtendToNextParagraph", "ab|cd|ef 2 4"},
                {"ab\ncd\nef", 3, 4, "ExtendToNextParagraph", "ab|cd|ef 4 4"},
                {"ab\ncd\nef", 4, 4, "SelectParagraphAtCursor", "ab|cd|ef 6 3"},
                // Visual lines.
                {"abc\ndef", 5, 5, "CursorToVisualLineStart", "abc|def 4 4"},
                {"abc\ndef", 1, 1, "CursorToVisualLineEnd", "abc|def 3 3"},
                {"abc\ndef", 6, 5, "ExpandToVisualLineStart", "abc|def 4 6"},
                {"abc\ndef", 5, 6, "ExpandToVisualLineEnd", "abc|def 7 5"},
                // Words and class boundaries.
                {"ab, cd", 2, 2, "CursorToWordRunEnd", "ab, cd 6 6"},
                {"ab, cd", 4, 4, "CursorToWordRunStart", "ab, cd 0 0"},
                {"ab cd ef", 1, 4, "ExtendToWordRunEnd", "ab cd ef 2 4"},
                {"ab cd ef", 3, 4, "ExtendToWordRunEnd", "ab cd ef 4 4"},
                {"ab cd ef", 7, 4, "ExtendToWordRunStart", "ab cd ef 6 4"},
                {"ab cd ef", 5, 4, "ExtendToWordRunStart", "ab cd ef 4 4"},
                {"ab  cd", 0, 0, "CursorToClassBoundaryAfter", "ab  cd 4 4"},
                {"ab  cd", 1, 3, "CursorToClassBoundaryAfter", "ab  cd 3 3"},
                {"ab  cd", 0, 0, "ExtendToClassBoundaryAfter", "ab  cd 4 0"},
                // The word at the cursor; at the end, the last run.
                {"ab cd", 5, 5, "SelectWordAtCursor", "ab cd 5 3"},
                {"ab cd", 1, 1, "SelectWordAtCursor", "ab cd 2 0"},
                {"", 0, 0, "SelectWordAtCursor", " 0 0"},
                {"abc", 1, 1, "SelectEverything", "abc 0 3"},
            };
            for (const Row& row : rows)
                EXPECT_EQ(Apply(row.text, row.cursor, row.anchor, row.operation), row.expected)
                    << row.operation << " on \"" << row.text << "\" at " << row.cursor << "," << row.anchor;
        });
}

TEST(TextEditorTest, ClassesAndBoundaries)
{
    RunInTextEditingPlayer(
        []
        {
            // Letters, digits and the apostrophe are word characters of class
            // 0; every white space is class 3; the rest class 1.
            EXPECT_EQ(CallScripts("EditorCases", "Classes"), "0w 0w 0w 3 3 3 3 3 3 1 1 1 0w");
            struct Row
            {
                const char* text;
                const char* algorithm;
                int p;
                const char* expected;
            };
            const Row rows[] = {
                // A letter run followed by spaces: after the spaces; a tab is
                // one step; another white space does not move.
                {"ab  cd", "ClassBoundaryAfter", 0, "4"},
                {"a\tb", "ClassBoundaryAfter", 1, "2"},
                {"a\rb", "ClassBoundaryAfter", 1, "1"},
                {"a, b", "ClassBoundaryAfter", 1, "3"},
                {"ab", "ClassBoundaryAfter", 2, "2"},
                {"ab  cd", "ClassBoundaryBefore", 6, "4"},
                {"ab  cd", "ClassBoundaryBefore", 4, "0"},
                {"a, b", "ClassBoundaryBefore", 4, "3"},
                {"ab", "ClassBoundaryBefore", 0, "0"},
                {"ab, cd", "WordRunEndAfter", 2, "6"},
                {"ab, cd", "WordRunEndAfter", 6, "6"},
                {"ab, cd", "WordRunStartBefore", 4, "0"},
                {"ab cd", "WordRunStartBefore", 5, "3"},
                {"ab cd", "WordRunStartBefore", 0, "0"},
            };
            for (const Row& row : rows)
                EXPECT_EQ(Find(row.text, row.algorithm, row.p), row.expected)
                    << row.algorithm << " on \"" << row.text << "\" at " << row.p;
            // Forward and backward ends of a run; outside the text the index
            // itself.
            for (const auto& [p, expected] : {std::pair{1, "2 0"}, {3, "5 3"}, {5, "5 5"}, {-1, "-1 -1"}})
            {
                int at = p;
                void* arguments[] = {Managed("ab cd"), &at};
                EXPECT_EQ(CallScripts("EditorCases", "ClassRunEnds", arguments), expected) << p;
            }
        });
}

TEST(TextEditorTest, ClipboardBookkeepingAndTheAlternateCursor)
{
    RunInTextEditingPlayer(
        []
        {
            // An empty buffer pastes nothing; a secret editor copies and cuts
            // nothing; a cut takes the selection, a paste puts it back.
            EXPECT_EQ(CallScripts("EditorCases", "Clipboard"),
                      "False False abc 1 1 | kept False secret 0 6 | True hello  6 6 world True True worldhello  5 5");
            EXPECT_EQ(CallScripts("EditorCases", "Bookkeeping"),
                      "[] -1 True | 6 0 6 abcdef 6 0 | abcdef 0 6 abcdef 0 0 0,0 | -1 False abZcdef 3 3 0");
            // The selection moves to the drop position, after or before it;
            // the cursor ends on the drop position.
            for (const auto& [cursor, anchor, drop, expected] :
                 {std::tuple{1, 3, 5, "adebcf 5 5 -1"}, {3, 5, 1, "adebcf 1 1 -1"}, {2, 2, -1, "abcdef 2 2 -1"}})
            {
                int c = cursor, a = anchor, d = drop;
                void* arguments[] = {Managed("abcdef"), &c, &a, &d};
                EXPECT_EQ(CallScripts("EditorCases", "MoveToAltCursor", arguments), expected) << drop;
            }
        });
}

TEST(TextEditorTest, EveryOperationCodeReachesItsOperation)
{
    RunInTextEditingPlayer(
        []
        {
            EXPECT_EQ(CallScripts("EditorCases", "Dispatch"), "");
            EXPECT_EQ(CallScripts("EditorCases", "Unimplemented"), "False False False False False False");
            for (const char* name : {"MovePageUp", "MovePageDown", "SelectPageUp", "SelectPageDown", ": 45", ": 100"})
                EXPECT_TRUE(Logged(name)) << name;
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}

TEST(TextEditorTest, KeyBindingsOfThisPlatform)
{
    RunInTextEditingPlayer(
        []
        {
            // The 47 bindings each find their code, built once.
            EXPECT_EQ(CallScripts("EditorCases", "Bindings"), "47 True");
            // The other platforms' set: 25, with shared descriptions meaning
            // other operations.
            EXPECT_EQ(CallScripts("EditorCases", "OtherPlatformBindings"), "25 12 17 43 40 10");
            EXPECT_EQ(CallScripts("EditorCases", "DistinctDescriptions"), "59 59");
            // Modifier bit 32 is ignored and kept.
            EXPECT_EQ(CallScripts("EditorCases", "HandleKeys"),
                      "True 32 abc def 2 2 True 34 abc def 3 3 False abc def 3 3");
        });
}

TEST(TextEditorTest, PointerPlacesAndDragsTheSelection)
{
    RunInTextEditingPlayer(
        []
        {
            // Scrolled by a character: a click at 3, a shift-click at 6 moves
            // only the anchor, the alternate cursor past the end is clamped,
            // and the selection test is strict on both sides.
            EXPECT_EQ(CallScripts("EditorCases", "Pointer"), "abcdefghij 3 3 abcdefghij 3 6 10 out in in out");
            struct Row
            {
                const char* what;
                const char* text;
                int dragStart, pointer, snap;
                const char* expected;
            };
            const Row rows[] = {
                {"plain", "abc def", 1, 5, -1, "5 1"},
                // Paragraphs: backwards the anchor stays on the line break
                // before the start's paragraph.
                {"paragraphs backwards", "ab\ncd\nef", 7, 4, 1, "3 5"},
                {"paragraphs forwards", "ab\ncd\nef", 3, 4, 1, "6 0"},
                {"paragraphs past the end", "ab\ncd", 1, 9, 1, "5 0"},
                // The open points: searches outside the text or without a
                // line break stay inside the text.
                {"pointer at 1", "ab\ncd", 4, 1, 1, "0 2"},
                {"drag start at the end", "ab\ncd", 5, 1, 1, "0 2"},
                {"no line break", "abcd", 3, 1, 1, "0 0"},
                {"empty, paragraphs", "", 0, 0, 1, "0 0"},
                // Words: past the end the pointer is on the last character.
                {"words past the end", "ab cd", 1, 9, 0, "5 0"},
                {"words backwards", "ab cd ef", 4, 1, 0, "0 5"},
                {"words from 0", "ab cd", 0, 3, 0, "5 0"},
                {"empty, words", "", 0, 0, 0, "0 0"},
            };
            for (const Row& row : rows)
                EXPECT_EQ(Drag(row.text, row.dragStart, row.pointer, row.snap), row.expected) << row.what;
        });
}
