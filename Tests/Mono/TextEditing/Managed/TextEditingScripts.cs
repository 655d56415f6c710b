using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using OrvexEngine;

// Cases of the text editor; each returns what it saw as one text.
public static class EditorCases
{
    // A 400 x 200 field of the blank style, whose font (the built-in one)
    // has 11-pixel lines.
    public static TextFieldEditor Make(string text, int cursor, int anchor)
    {
        TextFieldEditor editor = new TextFieldEditor();
        editor.Content.Text = text;
        editor.Cursor = cursor;
        editor.Anchor = anchor;
        editor.Position = new Rect(0F, 0F, 400F, 200F);
        return editor;
    }

    static string State(TextFieldEditor editor)
    {
        return editor.Content.Text.Replace("\n", "|") + " " + editor.Cursor + " " + editor.Anchor;
    }

    // The editor's text, cursor and anchor after the named operation (no
    // arguments), with its answer when it has one: "text cursor anchor" or
    // "text cursor anchor = answer". Line breaks show as "|".
    public static string Apply(string text, int cursor, int anchor, string operation)
    {
        TextFieldEditor editor = Make(text, cursor, anchor);
        object answer = typeof(TextFieldEditor).GetMethod(operation, Type.EmptyTypes).Invoke(editor, null);
        return State(editor) + (answer != null ? " = " + answer : "");
    }

    // An index-answering algorithm at p.
    public static string Find(string text, string algorithm, int p)
    {
        TextFieldEditor editor = Make(text, 0, 0);
        return typeof(TextFieldEditor).GetMethod(algorithm).Invoke(editor, new object[] { p }).ToString();
    }

    public static string ClassRunEnds(string text, int p)
    {
        TextFieldEditor editor = Make(text, 0, 0);
        return editor.ClassRunEnd(p, 1) + " " + editor.ClassRunEnd(p, -1);
    }

    public static string Classes()
    {
        StringBuilder seen = new StringBuilder();
        foreach (char c in "a5' \t\n\u00a0\u2028\u0085-_.\u00e9")
            seen.Append((int)TextFieldEditor.ClassOf(c)).Append(TextFieldEditor.IsWordCharacter(c) ? "w" : "").Append(' ');
        return seen.ToString().TrimEnd();
    }

    // Copy, cut and paste through the system copy buffer; a secret editor
    // copies and cuts nothing.
    public static string Clipboard()
    {
        StringBuilder seen = new StringBuilder();
        GUIUtility.systemCopyBuffer = "";
        TextFieldEditor editor = Make("abc", 1, 1);
        seen.Append(editor.ClipboardHasText()).Append(' ').Append(editor.PasteFromClipboard()).Append(' ');
        seen.Append(State(editor)).Append(" | ");

        TextFieldEditor secret = Make("secret", 0, 6);
        secret.Secret = true;
        GUIUtility.systemCopyBuffer = "kept";
        secret.CopyToClipboard();
        seen.Append(GUIUtility.systemCopyBuffer).Append(' ').Append(secret.CutToClipboard()).Append(' ');
        seen.Append(State(secret)).Append(" | ");

        TextFieldEditor plain = Make("hello world", 6, 11);
        seen.Append(plain.CutToClipboard()).Append(' ').Append(State(plain)).Append(' ');
        seen.Append(GUIUtility.systemCopyBuffer).Append(' ').Append(plain.ClipboardHasText()).Append(' ');
        plain.Cursor = plain.Anchor = 0;
        seen.Append(plain.PasteFromClipboard()).Append(' ').Append(State(plain));
        return seen.ToString();
    }

    // A drag of the selection onto the alternate cursor, before and after it.
    public static string MoveToAltCursor(string text, int cursor, int anchor, int alternate)
    {
        TextFieldEditor editor = Make(text, cursor, anchor);
        editor.AlternateCursor = alternate;
        editor.MoveSelectionToAltCursor();
        return State(editor) + " " + editor.AlternateCursor;
    }

    // The bookkeeping operations: backup, clamping, focus and the extras.
    public static string Bookkeeping()
    {
        StringBuilder seen = new StringBuilder();
        TextFieldEditor editor = new TextFieldEditor();
        seen.Append(editor.Content.Text == null ? "null" : "[" + editor.Content.Text + "]").Append(' ');
        seen.Append(editor.AlternateCursor).Append(' ').Append(editor.Style == GUIStyle.BlankStyle).Append(" | ");

        editor = Make("abcdef", 9, -3);
        editor.AlternateCursor = 12;
        editor.ClampPositions();
        seen.Append(editor.Cursor).Append(' ').Append(editor.Anchor).Append(' ').Append(editor.AlternateCursor);
        editor.SaveBackup();
        editor.Content.Text = "x";
        editor.Cursor = 1;
        editor.Anchor = 1;
        editor.RestoreBackup();
        seen.Append(' ').Append(State(editor)).Append(" | ");

        editor.ScrollOffset = new Vector2(5F, 6F);
        editor.MultiLine = false;
        editor.FocusGained();
        seen.Append(State(editor)).Append(' ');
        editor.MultiLine = true;
        editor.FocusGained();
        seen.Append(State(editor)).Append(' ');
        editor.FocusLost();
        seen.Append(editor.ScrollOffset.x).Append(',').Append(editor.ScrollOffset.y).Append(" | ");

        editor = Make("abcdef", 2, 4);
        editor.AlternateCursor = 3;
        editor.PixelPositionsValid = true;
        editor.CursorLeft();
        seen.Append(editor.AlternateCursor).Append(' ').Append(editor.PixelPositionsValid).Append(' ');
        editor.ReplaceSelectionWith('Z');
        seen.Append(State(editor)).Append(' ').Append(editor.SelectionText.Length);
        return seen.ToString();
    }

    // Each code's operation, run on one editor through PerformEditOperation
    // and on another directly: both end alike. The few codes the operation
    // table spells out are compared with their own effect.
    static readonly string[] OperationOfCode = {
        "CursorLeft", "CursorRight", "CursorUp", "CursorDown", "CursorToLineStart", "CursorToLineEnd", null,
        "CursorToTextEnd", null, null, "CursorToVisualLineStart", "CursorToVisualLineEnd", "CursorToWordRunStart",
        "CursorToWordRunEnd", "CursorToNextParagraph", "CursorToPreviousParagraph", "CursorToClassBoundaryAfter",
        "CursorToClassBoundaryBefore", "ExtendLeft", "ExtendRight", "ExtendUp", "ExtendDown", null,
        "ExtendToTextEnd", null, null, "ExpandToVisualLineStart", "ExpandToVisualLineEnd", "ExtendToVisualLineStart",
        "ExtendToVisualLineEnd", "ExtendToWordRunStart", "ExtendToWordRunEnd", "ExtendToClassBoundaryBefore",
        "ExtendToClassBoundaryAfter", "ExtendToPreviousParagraph", "ExtendToNextParagraph", "DeleteForward",
        "DeleteBackward", "DeleteWordBackward", "DeleteWordForward", "CutToClipboard", "CopyToClipboard",
        "PasteFromClipboard", "SelectEverything", null,
    };

    static string Full(TextFieldEditor editor)
    {
        return State(editor) + " " + editor.AlternateCursor + " " + editor.JustSelected + " " +
               GUIUtility.systemCopyBuffer;
    }

    static TextFieldEditor Sample()
    {
        TextFieldEditor editor = Make("one two\nthree, four\nfive", 10, 6);
        editor.AlternateCursor = 2;
        editor.JustSelected = true;
        return editor;
    }

    public static string Dispatch()
    {
        StringBuilder mismatches = new StringBuilder();
        for (int code = 0; code < OperationOfCode.Length; ++code)
        {
            string name = OperationOfCode[code];
            GUIUtility.systemCopyBuffer = "pasted";
            TextFieldEditor byCode = Sample();
            bool answer = byCode.PerformEditOperation((EditOperation)code);
            string seenByCode = Full(byCode) + " " + answer;

            GUIUtility.systemCopyBuffer = "pasted";
            TextFieldEditor direct = Sample();
            string expected;
            if (name != null)
            {
                object result = typeof(TextFieldEditor).GetMethod(name, Type.EmptyTypes).Invoke(direct, null);
                bool reported = code >= 36 && code <= 42 && code != 41 && (bool)result;
                expected = Full(direct) + " " + reported;
            }
            else if (code == 6)
                expected = "one two|three, four|five 0 0 2 True pasted False";
            else if (code == 22)
                expected = "one two|three, four|five 0 6 2 True pasted False";
            else if (code == 44)
                expected = "one two|three, four|five 10 10 -1 True pasted False";
            else
                expected = "one two|three, four|five 10 6 2 True pasted False";
            if (seenByCode != expected)
                mismatches.Append(code).Append(": ").Append(seenByCode).Append(" != ").Append(expected).Append("; ");
        }
        return mismatches.ToString();
    }

    // Unimplemented codes log and answer false.
    public static string Unimplemented()
    {
        StringBuilder seen = new StringBuilder();
        foreach (int code in new int[] { 8, 9, 24, 25, 45, 100 })
            seen.Append(Sample().PerformEditOperation((EditOperation)code)).Append(' ');
        return seen.ToString().TrimEnd();
    }

    // The descriptions and codes of this platform's 47 bindings, in the
    // order they are bound.
    static readonly object[] PlatformBindings = {
        "left", 0, "right", 1, "up", 2, "down", 3, "#left", 18, "#right", 19, "#up", 20, "#down", 21,
        "delete", 36, "backspace", 37, "#backspace", 37,
        "home", 10, "end", 11, "^left", 12, "^right", 13, "^up", 15, "^down", 14, "&left", 10, "&right", 11,
        "^home", 6, "^end", 7, "#^home", 22, "#^end", 23, "#home", 26, "#end", 27, "#^up", 34, "#^down", 35,
        "#^left", 30, "#^right", 31, "#&up", 34, "#&down", 35, "#&left", 26, "#&right", 27, "#pgup", 22,
        "#pgdown", 23, "%a", 43, "%x", 40, "%c", 41, "%v", 42, "^d", 36, "^h", 37, "^b", 0, "^f", 1, "^a", 4,
        "^e", 5, "^delete", 39, "^backspace", 38,
    };

    // Each binding's event finds its code; the table holds exactly these.
    public static string Bindings()
    {
        TextFieldEditor.KeyBindings = null;
        TextFieldEditor.BuildKeyBindings();
        Hashtable table = TextFieldEditor.KeyBindings;
        StringBuilder seen = new StringBuilder();
        seen.Append(table.Count).Append(' ');
        for (int i = 0; i < PlatformBindings.Length; i += 2)
        {
            object bound = table[Event.FromKeyDescription((string)PlatformBindings[i])];
            if (bound == null || (int)(EditOperation)bound != (int)PlatformBindings[i + 1])
                seen.Append(PlatformBindings[i]).Append("->").Append(bound).Append(' ');
        }
        // Built once: a second build keeps the table.
        TextFieldEditor.BuildKeyBindings();
        seen.Append(object.ReferenceEquals(table, TextFieldEditor.KeyBindings));
        return seen.ToString();
    }

    // The other platforms' set, bound on a table of its own: 36 events of
    // the common and that set, with the shared descriptions meaning that
    // set's operations.
    public static string OtherPlatformBindings()
    {
        Hashtable kept = TextFieldEditor.KeyBindings;
        TextFieldEditor.KeyBindings = new Hashtable();
        typeof(TextFieldEditor).GetMethod("BindOtherPlatformKeys", BindingFlags.NonPublic | BindingFlags.Static)
            .Invoke(null, null);
        Hashtable other = TextFieldEditor.KeyBindings;
        TextFieldEditor.KeyBindings = kept;
        StringBuilder seen = new StringBuilder();
        seen.Append(other.Count);
        foreach (string description in new string[] { "&left", "home", "^a", "#delete", "%left" })
            seen.Append(' ').Append((int)(EditOperation)other[Event.FromKeyDescription(description)]);
        return seen.ToString();
    }

    // All descriptions of both sets give distinct events.
    public static string DistinctDescriptions()
    {
        string[] all = {
            "left", "right", "up", "down", "#left", "#right", "#up", "#down", "delete", "backspace", "#backspace",
            "home", "end", "^left", "^right", "^up", "^down", "&left", "&right", "^home", "^end", "#^home", "#^end",
            "#home", "#end", "#^up", "#^down", "#^left", "#^right", "#&up", "#&down", "#&left", "#&right", "#pgup",
            "#pgdown", "%a", "%x", "%c", "%v", "^d", "^h", "^b", "^f", "^a", "^e", "^delete", "^backspace",
            "%left", "%right", "&up", "&down", "&delete", "&backspace", "^x", "^c", "^v", "#delete", "^insert",
            "#insert",
        };
        Hashtable seen = new Hashtable();
        foreach (string description in all)
            seen[Event.FromKeyDescription(description)] = description;
        return all.Length + " " + seen.Count;
    }

    // A bound key with modifier bit 32 still moves the cursor; the event's
    // modifiers are as before; an unbound key changes nothing.
    public static string HandleKeys()
    {
        TextFieldEditor editor = Make("abc def", 3, 3);
        Event left = Event.FromKeyDescription("left");
        left.Modifiers = 32;
        StringBuilder seen = new StringBuilder();
        seen.Append(editor.HandleKey(left)).Append(' ').Append(left.Modifiers).Append(' ').Append(State(editor));
        Event wordRight = Event.FromKeyDescription("^right");
        wordRight.Modifiers |= 32;
        seen.Append(' ').Append(editor.HandleKey(wordRight)).Append(' ').Append(wordRight.Modifiers).Append(' ');
        seen.Append(State(editor));
        Event unbound = Event.FromKeyDescription("f5");
        seen.Append(' ').Append(editor.HandleKey(unbound)).Append(' ').Append(State(editor));
        return seen.ToString();
    }

    static Event PointerEvent(int modifiers)
    {
        Event evt = new Event();
        evt.RawType = 0;
        evt.Modifiers = modifiers;
        return evt;
    }

    // Where the cursor stands before the index, as a pointer sees it (the
    // editor scrolled by its offset); past the text's end, right of its last
    // character.
    static Vector2 PointAt(TextFieldEditor editor, int index)
    {
        int length = editor.Content.Text.Length;
        Vector2 point = editor.Style.GetCursorPixelPosition(editor.Position, editor.Content, Math.Min(index, length));
        if (index > length)
            point.x += 50F;
        return point + new Vector2(0F, 2F) - editor.ScrollOffset;
    }

    // A click, a shift-click, the alternate cursor and the selection test,
    // with the text scrolled.
    public static string Pointer()
    {
        StringBuilder seen = new StringBuilder();
        Event kept = Event.Current;
        TextFieldEditor editor = Make("abcdefghij", 2, 2);
        editor.ScrollOffset = new Vector2(6F, 0F);
        Event.Current = PointerEvent(0);
        editor.PlaceCursorAt(PointAt(editor, 3));
        seen.Append(State(editor)).Append(' ');
        Event.Current = PointerEvent(1);
        editor.PlaceCursorAt(PointAt(editor, 6));
        seen.Append(State(editor)).Append(' ');
        editor.PlaceAltCursorAt(PointAt(editor, 40));
        seen.Append(editor.AlternateCursor).Append(' ');
        foreach (int index in new int[] { 3, 4, 5, 6 })
            seen.Append(editor.IsPointInSelection(PointAt(editor, index)) ? "in" : "out").Append(' ');
        Event.Current = kept;
        return seen.ToString().TrimEnd();
    }

    // ExtendSelectionTo from a drag start to the pointer at an index, in a
    // snap mode: -1 plain, 0 words, 1 paragraphs. "cursor anchor".
    public static string Drag(string text, int dragStart, int pointerIndex, int snap)
    {
        TextFieldEditor editor = Make(text, dragStart, dragStart);
        editor.SetWholeWordDrag(snap >= 0);
        if (snap >= 0)
            editor.SetDoubleClickSnap((TextFieldEditor.SnapMode)snap);
        editor.ExtendSelectionTo(PointAt(editor, pointerIndex));
        return editor.Cursor + " " + editor.Anchor;
    }

    // The pixel position of each index and back.
    public static string Geometry(string text)
    {
        TextFieldEditor editor = Make(text, 0, 0);
        StringBuilder seen = new StringBuilder();
        for (int i = 0; i <= text.Length; ++i)
        {
            Vector2 p = editor.Style.GetCursorPixelPosition(editor.Position, editor.Content, i);
            seen.Append(p.x).Append(',').Append(p.y).Append('>')
                .Append(editor.Style.GetCursorStringIndex(editor.Position, editor.Content, p)).Append(' ');
        }
        seen.Append(editor.Style.RoundedLineHeight);
        return seen.ToString();
    }
}

// A behaviour whose OnGUI draws the text fields its mode names, journaling
// what the calls return.
public class FieldProbe : MonoBehaviour
{
    public static string mode = "";
    public static string first = "";
    public static string second = "";
    public static string password = "";
    public static int maxLength = -1;
    public static bool changedBefore;
    public static StringBuilder journal = new StringBuilder();

    // The control ID of the field whose editor lies at the height; 0 for none.
    // Fields after a used event take ID -1, whose editor is not the field's.
    static int IDAt(float y)
    {
        Hashtable states = (Hashtable)typeof(IDList).GetField("StateObjects", BindingFlags.NonPublic | BindingFlags.Static)
                               .GetValue(null);
        foreach (DictionaryEntry entry in states)
        {
            TextFieldEditor editor = entry.Value as TextFieldEditor;
            if (editor != null && editor.Position.Y == y && (int)entry.Key != -1)
                return (int)entry.Key;
        }
        return 0;
    }

    public static void SetMode(string value) { mode = value; }

    public static void SetTexts(string a, string b, string secret, int limit)
    {
        first = a;
        second = b;
        password = secret;
        maxLength = limit;
    }

    public static void SetChangedBefore(bool value) { changedBefore = value; }

    // The editor DrawWithCursor draws in repaints of mode "draw".
    public static string drawText = "";
    public static int drawCursor, drawAnchor;
    public static Rect drawPosition;
    public static Vector2 drawScroll;

    public static void SetDraw(string text, int cursor, int anchor, float x, float y, float width, float height,
                               float scrollX, float scrollY)
    {
        drawText = text;
        drawCursor = cursor;
        drawAnchor = anchor;
        drawPosition = new Rect(x, y, width, height);
        drawScroll = new Vector2(scrollX, scrollY);
    }

    static Vector2 StyleOffset(GUIStyle style, string field)
    {
        return (Vector2)typeof(GUIStyle).GetField(field, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(style);
    }

    // The field's text after the draw, the scroll offset and the style's
    // offsets, which the draw puts back.
    static void DrawEditor()
    {
        TextFieldEditor editor = new TextFieldEditor();
        editor.Content.Text = drawText;
        editor.Cursor = drawCursor;
        editor.Anchor = drawAnchor;
        editor.Position = drawPosition;
        editor.ScrollOffset = drawScroll;
        editor.ControlID = 7700;
        typeof(GUIUtility).GetMethod("Internal_SetKeyboardControl", BindingFlags.NonPublic | BindingFlags.Static)
            .Invoke(null, new object[] { 7700 });
        editor.DrawWithCursor(drawText);
        journal.Append(editor.Content.Text.Replace("\n", "|")).Append(' ').Append(editor.ScrollOffset.x).Append(',')
            .Append(editor.ScrollOffset.y).Append(' ').Append(StyleOffset(editor.Style, "m_ContentOffset").x)
            .Append(',').Append(StyleOffset(editor.Style, "m_ClipOffset").x).Append(' ');
    }

    public static string Take()
    {
        string taken = journal.ToString().TrimEnd();
        journal.Length = 0;
        return taken;
    }

    static TextFieldEditor EditorOf(int id)
    {
        return GUIUtility.ExistingStateObjectFor(typeof(TextFieldEditor), id) as TextFieldEditor;
    }

    public static string State()
    {
        int firstID = IDAt(10F);
        int secondID = IDAt(40F);
        TextFieldEditor a = EditorOf(firstID);
        TextFieldEditor b = EditorOf(secondID);
        return (GUI.ActiveTextFieldID == GUIUtility.ActiveControlID) + " " +
               (GUIUtility.FocusedControlID == GUI.ActiveTextFieldID) + " " + (a != null && a.Keyboard != null) + " " + (b != null && b.Keyboard != null) + " " +
               (firstID == GUI.ActiveTextFieldID ? "first" : secondID == GUI.ActiveTextFieldID ? "second" : "none");
    }

    void OnGUI()
    {
        int type = Event.Current.RawType;
        if (mode == "fields")
        {
            GUI.ValueChanged = false;
            first = GUI.TextInput(new Rect(10F, 10F, 100F, 20F), first, maxLength);
            second = GUI.MultiLineTextInput(new Rect(10F, 40F, 100F, 40F), second);
            journal.Append(type).Append(':').Append(first).Append('/').Append(second).Append('/')
                .Append(GUI.ValueChanged).Append(' ');
        }
        else if (mode == "draw")
        {
            if (type == 7)
                DrawEditor();
        }
        else if (mode == "password")
        {
            GUI.ValueChanged = changedBefore;
            string shown = GUI.MaskedText(password, '*');
            password = GUI.SecretTextInput(new Rect(10F, 10F, 100F, 20F), password, '*', maxLength);
            journal.Append(type).Append(':').Append(shown).Append('/').Append(password).Append('/')
                .Append(GUI.ValueChanged).Append(' ');
        }
    }
}

// The script keyboard: one kept open at a time.
public static class KeyboardCases
{
    static TouchScreenKeyboard s_Keyboard;

    public static void OpenFull(string text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
                                string hint)
    {
        s_Keyboard = TouchScreenKeyboard.Open(text, (TouchScreenKeyboardType)type, autocorrection, multiline, secure,
                                              alert, hint);
    }

    public static void OpenShort(string text, int type)
    {
        s_Keyboard = TouchScreenKeyboard.Open(text, (TouchScreenKeyboardType)type, false, false, false);
    }

    // "text done".
    public static string Read() { return "[" + s_Keyboard.text + "] " + s_Keyboard.done; }

    // The text read twice: "[text] kept" when the second read gave the same
    // string object, "[text] new" otherwise.
    public static string ReadTwice()
    {
        string first = s_Keyboard.text;
        string second = s_Keyboard.text;
        return "[" + second + "] " + (ReferenceEquals(first, second) ? "kept" : "new");
    }

    static void Destroy(object wrapper)
    {
        wrapper.GetType().GetMethod("Destroy", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(wrapper, null);
    }

    // Destroyed twice, then read: nothing raises.
    public static string DestroyAndRead()
    {
        Destroy(s_Keyboard);
        Destroy(s_Keyboard);
        return Read();
    }

    // The older class's Destroy on a wrapper without a record.
    public static string DestroyEmptyIPhoneKeyboard()
    {
        object wrapper = Activator.CreateInstance(typeof(iPhoneKeyboard), true);
        Destroy(wrapper);
        Destroy(wrapper);
        return "destroyed";
    }

    // Keyboards nobody refers to any more, collected.
    public static void OpenAndForget(int count)
    {
        s_Keyboard = null;
        for (int i = 0; i < count; ++i)
            TouchScreenKeyboard.Open("forgotten", TouchScreenKeyboardType.Default, true, false, false);
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}

// The text-editing benchmarks' passes.
public static class BenchCases
{
    static TextFieldEditor s_Editor;
    static Event s_Left;
    static Event s_Right;
    static Dictionary<Event, int> s_Plain;

    public static void Prepare()
    {
        s_Editor = EditorCases.Make("abc def ghi", 5, 5);
        s_Left = Event.FromKeyDescription("left");
        s_Right = Event.FromKeyDescription("right");
        s_Plain = new Dictionary<Event, int>();
        s_Plain[Event.FromKeyDescription("left")] = 0;
        s_Plain[Event.FromKeyDescription("right")] = 1;
        TextFieldEditor.BuildKeyBindings();
    }

    // Bound keys that move the cursor left and right, count times in all.
    public static int HandleKeys(int count)
    {
        for (int i = 0; i < count; i += 2)
        {
            s_Editor.HandleKey(s_Left);
            s_Editor.HandleKey(s_Right);
        }
        return s_Editor.Cursor;
    }

    // The same events looked up in a plain dictionary.
    public static int LookUpKeys(int count)
    {
        int sum = 0;
        for (int i = 0; i < count; i += 2)
            sum += s_Plain[s_Left] + s_Plain[s_Right];
        return sum;
    }
}

// Fields with an open keyboard each ("fields"), or the style drawing the
// same content directly ("draws"), for the repaint benchmark.
public class FieldBenchProbe : MonoBehaviour
{
    public const int Count = 20;
    public static string mode = "fields";
    static readonly string[] s_Texts = new string[Count];
    static readonly GUIDisplayContent s_Content = new GUIDisplayContent("");

    public static void SetMode(string value) { mode = value; }

    // Every field's editor follows a keyboard of its own; the number of
    // editors given one.
    public static int OpenKeyboards()
    {
        Hashtable states = (Hashtable)typeof(IDList).GetField("StateObjects", BindingFlags.NonPublic | BindingFlags.Static)
                               .GetValue(null);
        int opened = 0;
        foreach (DictionaryEntry entry in states)
        {
            TextFieldEditor editor = entry.Value as TextFieldEditor;
            if (editor == null || (int)entry.Key == -1)
                continue;
            editor.Keyboard = TouchScreenKeyboard.Open("field text", TouchScreenKeyboardType.Default, true, false, false);
            ++opened;
        }
        return opened;
    }

    static Rect FieldRect(int i) { return new Rect(10F, 22F * i, 150F, 20F); }

    // The repaint event's time of the last pass, in nanoseconds.
    static long s_RepaintTicks;

    public static double TakeRepaintNanoseconds()
    {
        double nanoseconds = s_RepaintTicks * 1e9 / System.Diagnostics.Stopwatch.Frequency;
        s_RepaintTicks = 0;
        return nanoseconds;
    }

    void OnGUI()
    {
        GUIStyle style = GUI.Skin.TextFieldStyle;
        bool repaint = Event.Current.RawType == 7;
        long start = System.Diagnostics.Stopwatch.GetTimestamp();
        if (mode == "fields")
        {
            for (int i = 0; i < Count; ++i)
            {
                if (s_Texts[i] == null)
                    s_Texts[i] = "field text";
                s_Texts[i] = GUI.TextInput(FieldRect(i), s_Texts[i], 32);
            }
        }
        else if (repaint)
        {
            for (int i = 0; i < Count; ++i)
            {
                s_Content.Text = "field text";
                style.Draw(FieldRect(i), s_Content, 0, false);
            }
        }
        if (repaint)
            s_RepaintTicks += System.Diagnostics.Stopwatch.GetTimestamp() - start;
    }
}
