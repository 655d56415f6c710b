using System;
using System.Collections;

namespace OrvexEngine
{
// The editing state of one text field: its content, cursor and selection
// anchor (code-unit indexes into the text, 0 to its length), the geometry
// that maps characters to pixels, and the operations that move the cursor,
// change the selection and edit the text. The GUI keeps one per control ID
// as the control's state object.
public class TextFieldEditor : IFocusNotifiable
{
    // Character classes of the word moves: runs of one class move together.
    // WordPart is never produced.
    public enum CharClass
    {
        LetterOrDigit = 0,
        Symbol = 1,
        WordPart = 2,
        Space = 3,
    }

    // What a whole-word drag snaps to.
    public enum SnapMode : byte
    {
        Words = 0,
        Paragraphs = 1,
    }

    public TouchScreenKeyboard Keyboard;
    public GUIDisplayContent Content;
    public GUIStyle Style;
    public string BackupText;
    public int Cursor;
    // The other end of the selection; the selection lies between the two.
    public int Anchor;
    public int ControlID;
    public Rect Position;
    public bool MultiLine;
    // Written false by every move and never set: the pixel positions are
    // measured every time they are needed.
    public bool PixelPositionsValid;
    // Copying and cutting are refused for a secret (password) editor.
    public bool Secret;
    public Vector2 ScrollOffset;
    public Vector2 CursorPixelPosition;
    public Vector2 AnchorPixelPosition;
    public bool WholeWordDrag;
    public int DragStartIndex;
    public SnapMode DoubleClickSnap;
    // The selection came from selecting a word: the next left or right
    // extension first swaps its ends.
    public bool JustSelected;
    // The drop position of a drag; -1 for none.
    public int AlternateCursor;
    public int BackupCursor;
    public int BackupAnchor;

    // Key event -> boxed EditOperation; built on the first key handled.
    public static Hashtable KeyBindings;

    private const string UnimplementedOperationText = "Text edit operation not implemented: ";

    public TextFieldEditor()
    {
        Content = new GUIDisplayContent();
        Style = GUIStyle.BlankStyle;
        ScrollOffset = Vector2.Zero;
        AlternateCursor = -1;
    }

    private string Text
    {
        get { return Content.Text; }
        set { Content.Text = value; }
    }

    // ---- State and bookkeeping

    public void ResetCursorExtras()
    {
        PixelPositionsValid = false;
        AlternateCursor = -1;
    }

    public void FocusGained()
    {
        if (MultiLine)
            Cursor = Anchor = 0;
        else
            SelectEverything();
    }

    public void FocusLost() { ScrollOffset = Vector2.Zero; }

    void IFocusNotifiable.OnFocusGained() { FocusGained(); }

    void IFocusNotifiable.OnFocusLost() { FocusLost(); }

    public void SaveBackup()
    {
        BackupText = Text;
        BackupCursor = Cursor;
        BackupAnchor = Anchor;
    }

    public void RestoreBackup()
    {
        Text = BackupText;
        Cursor = BackupCursor;
        Anchor = BackupAnchor;
    }

    public void ClampPositions()
    {
        int length = Text.Length;
        Cursor = Clamp(Cursor, length);
        Anchor = Clamp(Anchor, length);
        if (AlternateCursor > length)
            AlternateCursor = length;
    }

    public bool HasSelection
    {
        get { return Cursor != Anchor; }
    }

    public string SelectionText
    {
        get
        {
            ClampToLength();
            if (Cursor == Anchor)
                return "";
            return Text.Substring(SelectionStart, SelectionEnd - SelectionStart);
        }
    }

    public void MeasureCursorPixels()
    {
        CursorPixelPosition = Style.GetCursorPixelPosition(Position, Content, Cursor);
        AnchorPixelPosition = Style.GetCursorPixelPosition(Position, Content, Anchor);
    }

    public int VisualLineStartOf(int index)
    {
        Vector2 point = Style.GetCursorPixelPosition(Position, Content, index);
        point.x = 0F;
        return Style.GetCursorStringIndex(Position, Content, point);
    }

    public int VisualLineEndOf(int index)
    {
        Vector2 point = Style.GetCursorPixelPosition(Position, Content, index);
        point.x += 5000F;
        return Style.GetCursorStringIndex(Position, Content, point);
    }

    public void SelectEverything()
    {
        Cursor = 0;
        Anchor = Text.Length;
        ResetCursorExtras();
    }

    public void CollapseSelection()
    {
        Anchor = Cursor;
        ResetCursorExtras();
    }

    // ---- Editing; each answers whether the text changed.

    public bool RemoveSelection()
    {
        ClampToLength();
        if (Cursor == Anchor)
            return false;
        int start = SelectionStart;
        int end = SelectionEnd;
        string text = Text;
        Text = text.Substring(0, start) + text.Substring(end, text.Length - end);
        Cursor = Anchor = start;
        ResetCursorExtras();
        return true;
    }

    public void ReplaceSelectionWith(string replacement)
    {
        RemoveSelection();
        Text = Text.Insert(Cursor, replacement);
        Cursor = Anchor = Cursor + replacement.Length;
        ResetCursorExtras();
    }

    public void ReplaceSelectionWith(char replacement) { ReplaceSelectionWith(replacement.ToString()); }

    public bool DeleteForward()
    {
        if (HasSelection)
            return RemoveSelection();
        if (Cursor >= Text.Length)
            return false;
        Text = Text.Remove(Cursor, 1);
        return true;
    }

    public bool DeleteBackward()
    {
        if (HasSelection)
            return RemoveSelection();
        if (Cursor < 1)
            return false;
        Text = Text.Remove(Cursor - 1, 1);
        Cursor = Anchor = Cursor - 1;
        ResetCursorExtras();
        return true;
    }

    public bool DeleteWordBackward()
    {
        if (HasSelection)
            return RemoveSelection();
        int boundary = ClassBoundaryBefore(Cursor);
        if (boundary == Cursor)
            return false;
        Text = Text.Remove(boundary, Cursor - boundary);
        Cursor = Anchor = boundary;
        return true;
    }

    public bool DeleteWordForward()
    {
        if (HasSelection)
            return RemoveSelection();
        // Checked before the boundary is looked up, which needs a character
        // at the cursor.
        if (Cursor >= Text.Length)
            return false;
        int boundary = ClassBoundaryAfter(Cursor);
        Text = Text.Remove(Cursor, boundary - Cursor);
        return true;
    }

    // Moves the selection to the drop position.
    public void MoveSelectionToAltCursor()
    {
        if (AlternateCursor == -1)
            return;
        // RemoveSelection clears the alternate cursor: the drop position is
        // kept first.
        int drop = AlternateCursor;
        string moved = SelectionText;
        Text = Text.Insert(drop, moved);
        if (drop < Cursor)
        {
            Cursor += moved.Length;
            Anchor += moved.Length;
        }
        RemoveSelection();
        Cursor = Anchor = drop;
        ResetCursorExtras();
    }

    public bool ClipboardHasText()
    {
        string buffer = GUIUtility.systemCopyBuffer;
        return buffer != null && buffer.Length != 0;
    }

    public void CopyToClipboard()
    {
        if (Cursor == Anchor || Secret)
            return;
        GUIUtility.systemCopyBuffer = Text.Substring(SelectionStart, SelectionEnd - SelectionStart);
    }

    public bool CutToClipboard()
    {
        if (Secret)
            return false;
        CopyToClipboard();
        return RemoveSelection();
    }

    public bool PasteFromClipboard()
    {
        string buffer = GUIUtility.systemCopyBuffer;
        if (buffer == null || buffer.Length == 0)
            return false;
        ReplaceSelectionWith(buffer);
        return true;
    }

    // ---- Cursor movement

    public void CursorLeft()
    {
        if (Cursor == Anchor)
        {
            Cursor = Math.Max(Cursor - 1, 0);
            Anchor = Cursor;
        }
        else
            CollapseTo(SelectionStart);
        ResetCursorExtras();
    }

    public void CursorRight()
    {
        ResetCursorExtras();
        if (Cursor == Anchor)
        {
            Cursor += 1;
            ClampPositions();
            Anchor = Cursor;
        }
        else
            CollapseTo(SelectionEnd);
    }

    public void CursorUp()
    {
        CollapseTo(SelectionEnd);
        MeasureCursorPixels();
        CursorPixelPosition.y -= 1F;
        Cursor = Anchor = Style.GetCursorStringIndex(Position, Content, CursorPixelPosition);
        if (Cursor <= 0)
            ResetCursorExtras();
    }

    public void CursorDown()
    {
        CollapseTo(SelectionStart);
        MeasureCursorPixels();
        CursorPixelPosition.y += Style.RoundedLineHeight + 5F;
        Cursor = Anchor = Style.GetCursorStringIndex(Position, Content, CursorPixelPosition);
        if (Cursor == Text.Length)
            ResetCursorExtras();
    }

    public void CursorToLineStart()
    {
        string text = Text;
        int index = SelectionStart;
        while (index > 0 && text[index - 1] != '\n')
            --index;
        CollapseTo(index);
    }

    public void CursorToLineEnd() { CollapseTo(NewlineAtOrAfter(SelectionEnd, Text.Length)); }

    public void CursorToVisualLineStart() { CollapseTo(VisualLineStartOf(SelectionStart)); }

    public void CursorToVisualLineEnd() { CollapseTo(VisualLineEndOf(SelectionEnd)); }

    public void CursorToTextStart() { CollapseTo(0); }

    public void CursorToTextEnd() { CollapseTo(Text.Length); }

    public void CursorToNextParagraph()
    {
        Cursor = SelectionEnd;
        if (Cursor < Text.Length)
            CollapseTo(NewlineAtOrAfter(Cursor + 1, Text.Length));
    }

    public void CursorToPreviousParagraph()
    {
        int index = SelectionStart;
        CollapseTo(index > 1 ? NewlineAtOrBefore(index - 2) + 1 : 0);
    }

    public void CursorToWordRunEnd()
    {
        Cursor = SelectionEnd;
        CollapseTo(WordRunEndAfter(Cursor));
        ResetCursorExtras();
    }

    public void CursorToWordRunStart()
    {
        Cursor = SelectionStart;
        CollapseTo(WordRunStartBefore(Cursor));
    }

    public void CursorToClassBoundaryAfter()
    {
        ResetCursorExtras();
        if (HasSelection)
            CursorRight();
        else
            CollapseTo(ClassBoundaryAfter(Cursor));
    }

    public void CursorToClassBoundaryBefore()
    {
        ResetCursorExtras();
        if (HasSelection)
            CursorLeft();
        else
            CollapseTo(ClassBoundaryBefore(Cursor));
    }

    // ---- Selection extension: the anchor stays, the cursor moves.

    public void ExtendLeft()
    {
        if (JustSelected && Anchor < Cursor)
            SwapEnds();
        JustSelected = false;
        Cursor = Math.Max(Cursor - 1, 0);
    }

    public void ExtendRight()
    {
        if (JustSelected && Cursor < Anchor)
            SwapEnds();
        JustSelected = false;
        Cursor = Math.Min(Cursor + 1, Text.Length);
    }

    public void ExtendUp()
    {
        MeasureCursorPixels();
        CursorPixelPosition.y -= 1F;
        Cursor = Style.GetCursorStringIndex(Position, Content, CursorPixelPosition);
    }

    public void ExtendDown()
    {
        MeasureCursorPixels();
        CursorPixelPosition.y += Style.RoundedLineHeight + 5F;
        Cursor = Style.GetCursorStringIndex(Position, Content, CursorPixelPosition);
    }

    public void ExtendToTextStart() { Cursor = 0; }

    public void ExtendToTextEnd() { Cursor = Text.Length; }

    public void ExtendToVisualLineStart()
    {
        ResetCursorExtras();
        Cursor = VisualLineStartOf(Cursor);
    }

    public void ExtendToVisualLineEnd()
    {
        ResetCursorExtras();
        Cursor = VisualLineEndOf(Cursor);
    }

    public void ExpandToVisualLineStart()
    {
        ResetCursorExtras();
        if (Cursor < Anchor)
            Cursor = VisualLineStartOf(Cursor);
        else
        {
            int previous = Cursor;
            Cursor = VisualLineStartOf(Anchor);
            Anchor = previous;
        }
    }

    public void ExpandToVisualLineEnd()
    {
        ResetCursorExtras();
        if (Anchor < Cursor)
            Cursor = VisualLineEndOf(Cursor);
        else
        {
            int previous = Cursor;
            Cursor = VisualLineEndOf(Anchor);
            Anchor = previous;
        }
    }

    public void ExtendToClassBoundaryAfter()
    {
        ResetCursorExtras();
        Cursor = ClassBoundaryAfter(Cursor);
    }

    public void ExtendToClassBoundaryBefore()
    {
        ResetCursorExtras();
        Cursor = ClassBoundaryBefore(Cursor);
    }

    public void ExtendToWordRunEnd()
    {
        ResetCursorExtras();
        int anchor = Anchor;
        bool behind = Cursor < anchor;
        Anchor = Cursor;
        CursorToWordRunEnd();
        Anchor = anchor;
        // Moving towards the anchor stops on it.
        if (behind)
            Cursor = Math.Min(Cursor, anchor);
    }

    public void ExtendToWordRunStart()
    {
        ResetCursorExtras();
        int anchor = Anchor;
        bool behind = anchor < Cursor;
        Anchor = Cursor;
        CursorToWordRunStart();
        Anchor = anchor;
        if (behind)
            Cursor = Math.Max(Cursor, anchor);
    }

    public void ExtendToNextParagraph()
    {
        ResetCursorExtras();
        bool behind = Cursor < Anchor;
        if (Cursor < Text.Length)
            Cursor = NewlineAtOrAfter(Cursor + 1, Text.Length);
        if (behind && Cursor > Anchor)
            Cursor = Anchor;
    }

    public void ExtendToPreviousParagraph()
    {
        ResetCursorExtras();
        bool ahead = Cursor > Anchor;
        if (Cursor > 1)
        {
            Cursor = NewlineAtOrBefore(Cursor - 2) + 1;
            if (ahead && Cursor < Anchor)
                Cursor = Anchor;
        }
        else
            Cursor = Anchor = 0;
    }

    // Selects the run of one character class at the cursor: the cursor ends
    // after it and the anchor before it.
    public void SelectWordAtCursor()
    {
        ResetCursorExtras();
        Anchor = Cursor;
        int length = Text.Length;
        if (length == 0)
            return;
        if (Cursor >= length)
            Cursor = length - 1;
        if (Anchor >= length)
            Anchor -= 1;
        if (Cursor < Anchor)
        {
            Cursor = ClassRunEnd(Cursor, -1);
            Anchor = ClassRunEnd(Anchor, 1);
        }
        else
        {
            Cursor = ClassRunEnd(Cursor, 1);
            Anchor = ClassRunEnd(Anchor, -1);
        }
        JustSelected = true;
    }

    public void SelectParagraphAtCursor()
    {
        ResetCursorExtras();
        int length = Text.Length;
        if (Cursor < length)
        {
            int newline = Text.IndexOf('\n', Cursor);
            Cursor = newline >= 0 ? newline + 1 : length;
        }
        if (Anchor != 0)
            Anchor = NewlineAtOrBefore(Anchor - 1) + 1;
    }

    // ---- Character classes and boundaries

    public static CharClass ClassOf(char c)
    {
        if (char.IsWhiteSpace(c))
            return CharClass.Space;
        if (char.IsLetterOrDigit(c) || c == '\'')
            return CharClass.LetterOrDigit;
        return CharClass.Symbol;
    }

    public static bool IsWordCharacter(char c) { return char.IsLetterOrDigit(c) || c == '\''; }

    // After the run of the character's class at p and the spaces behind it;
    // a tab or a line break is a step of its own.
    public int ClassBoundaryAfter(int p)
    {
        string text = Text;
        int length = text.Length;
        if (p == length)
            return p;
        char c = text[p];
        CharClass kind = ClassOf(c);
        int index = p + 1;
        if (kind == CharClass.Space)
        {
            if (c == '\t' || c == '\n')
                return p + 1;
            index = p;
        }
        else
        {
            while (index < length && ClassOf(text[index]) == kind)
                ++index;
        }
        if (index < length && text[index] == ' ')
        {
            while (index < length && char.IsWhiteSpace(text[index]))
                ++index;
        }
        return index;
    }

    // Back over the spaces before p, then to the start of the run of the
    // class found there.
    public int ClassBoundaryBefore(int p)
    {
        if (p == 0)
            return 0;
        string text = Text;
        int index = p - 1;
        while (index > 0 && text[index] == ' ')
            --index;
        CharClass kind = ClassOf(text[index]);
        if (kind != CharClass.Space)
        {
            while (index > 0 && ClassOf(text[index - 1]) == kind)
                --index;
        }
        return index;
    }

    public int WordRunEndAfter(int p)
    {
        string text = Text;
        int length = text.Length;
        int index = p;
        while (index < length && !IsWordCharacter(text[index]))
            ++index;
        while (index < length && IsWordCharacter(text[index]))
            ++index;
        return Math.Min(index, length);
    }

    public int WordRunStartBefore(int p)
    {
        string text = Text;
        int index = p - 1;
        while (index > 0)
        {
            char c = text[index];
            --index;
            if (IsWordCharacter(c))
            {
                ++index;
                break;
            }
        }
        while (index >= 0 && IsWordCharacter(text[index]))
            --index;
        return index + 1;
    }

    // The end of the run of one class at p in the direction (1 or -1): the
    // index after the run forwards, the run's first index backwards; 0 or
    // the length when the run reaches the text's end.
    public int ClassRunEnd(int p, int direction)
    {
        string text = Text;
        int length = text.Length;
        if (p >= length || p < 0)
            return p;
        CharClass kind = ClassOf(text[p]);
        do
        {
            p += direction;
            if (p < 0)
                return 0;
            if (p >= length)
                return length;
        } while (ClassOf(text[p]) == kind);
        return direction == 1 ? p : p + 1;
    }

    // ---- Edit operations and key bindings

    // Runs the operation; the answer is whether the text changed for the
    // deleting, cutting and pasting operations, false for all others.
    public bool PerformEditOperation(EditOperation operation)
    {
        switch (operation)
        {
        case EditOperation.MoveLeft: CursorLeft(); break;
        case EditOperation.MoveRight: CursorRight(); break;
        case EditOperation.MoveUp: CursorUp(); break;
        case EditOperation.MoveDown: CursorDown(); break;
        case EditOperation.MoveLineStart: CursorToLineStart(); break;
        case EditOperation.MoveLineEnd: CursorToLineEnd(); break;
        case EditOperation.MoveTextStart: Cursor = Anchor = 0; break;
        case EditOperation.MoveTextEnd: CursorToTextEnd(); break;
        case EditOperation.MoveGraphicalLineStart: CursorToVisualLineStart(); break;
        case EditOperation.MoveGraphicalLineEnd: CursorToVisualLineEnd(); break;
        case EditOperation.MoveWordLeft: CursorToWordRunStart(); break;
        case EditOperation.MoveWordRight: CursorToWordRunEnd(); break;
        case EditOperation.MoveParagraphForward: CursorToNextParagraph(); break;
        case EditOperation.MoveParagraphBackward: CursorToPreviousParagraph(); break;
        case EditOperation.MoveToStartOfNextWord: CursorToClassBoundaryAfter(); break;
        case EditOperation.MoveToEndOfPreviousWord: CursorToClassBoundaryBefore(); break;
        case EditOperation.SelectLeft: ExtendLeft(); break;
        case EditOperation.SelectRight: ExtendRight(); break;
        case EditOperation.SelectUp: ExtendUp(); break;
        case EditOperation.SelectDown: ExtendDown(); break;
        case EditOperation.SelectTextStart: Cursor = 0; break;
        case EditOperation.SelectTextEnd: ExtendToTextEnd(); break;
        case EditOperation.ExpandSelectGraphicalLineStart: ExpandToVisualLineStart(); break;
        case EditOperation.ExpandSelectGraphicalLineEnd: ExpandToVisualLineEnd(); break;
        case EditOperation.SelectGraphicalLineStart: ExtendToVisualLineStart(); break;
        case EditOperation.SelectGraphicalLineEnd: ExtendToVisualLineEnd(); break;
        case EditOperation.SelectWordLeft: ExtendToWordRunStart(); break;
        case EditOperation.SelectWordRight: ExtendToWordRunEnd(); break;
        case EditOperation.SelectToEndOfPreviousWord: ExtendToClassBoundaryBefore(); break;
        case EditOperation.SelectToStartOfNextWord: ExtendToClassBoundaryAfter(); break;
        case EditOperation.SelectParagraphBackward: ExtendToPreviousParagraph(); break;
        case EditOperation.SelectParagraphForward: ExtendToNextParagraph(); break;
        case EditOperation.Delete: return DeleteForward();
        case EditOperation.Backspace: return DeleteBackward();
        case EditOperation.DeleteWordBack: return DeleteWordBackward();
        case EditOperation.DeleteWordForward: return DeleteWordForward();
        case EditOperation.Cut: return CutToClipboard();
        case EditOperation.Copy: CopyToClipboard(); break;
        case EditOperation.Paste: return PasteFromClipboard();
        case EditOperation.SelectAll: SelectEverything(); break;
        case EditOperation.SelectNone:
            Anchor = Cursor;
            ResetCursorExtras();
            break;
        default:
            Debug.Write(UnimplementedOperationText + operation);
            break;
        }
        return false;
    }

    // Runs the operation bound to the key event; false when none is bound.
    // Modifier bit 32 (never set by key descriptions) is ignored for the
    // lookup; the event's modifiers are as they were afterwards.
    public bool HandleKey(Event evt)
    {
        BuildKeyBindings();
        int modifiers = evt.Modifiers;
        evt.Modifiers = modifiers & ~32;
        try
        {
            object operation = KeyBindings[evt];
            if (operation == null)
                return false;
            PerformEditOperation((EditOperation)operation);
            return true;
        }
        finally
        {
            evt.Modifiers = modifiers;
        }
    }

    // A later binding of an equal event replaces an earlier one.
    public static void BindKey(string description, EditOperation operation)
    {
        KeyBindings[Event.FromKeyDescription(description)] = operation;
    }

    // The bindings, once per process: the common ones, then the set of the
    // platform the player reports ("#" shift, "^" control, "&" alt, "%"
    // command).
    public static void BuildKeyBindings()
    {
        if (KeyBindings != null)
            return;
        KeyBindings = new Hashtable();
        BindKey("left", EditOperation.MoveLeft);
        BindKey("right", EditOperation.MoveRight);
        BindKey("up", EditOperation.MoveUp);
        BindKey("down", EditOperation.MoveDown);
        BindKey("#left", EditOperation.SelectLeft);
        BindKey("#right", EditOperation.SelectRight);
        BindKey("#up", EditOperation.SelectUp);
        BindKey("#down", EditOperation.SelectDown);
        BindKey("delete", EditOperation.Delete);
        BindKey("backspace", EditOperation.Backspace);
        BindKey("#backspace", EditOperation.Backspace);
        int platform = Application.platform;
        if (platform != 2 && platform != 5 && platform != 7)
            BindDesktopKeys();
        else
            BindOtherPlatformKeys();
    }

    private static void BindDesktopKeys()
    {
        BindKey("home", EditOperation.MoveGraphicalLineStart);
        BindKey("end", EditOperation.MoveGraphicalLineEnd);
        BindKey("^left", EditOperation.MoveWordLeft);
        BindKey("^right", EditOperation.MoveWordRight);
        BindKey("^up", EditOperation.MoveParagraphBackward);
        BindKey("^down", EditOperation.MoveParagraphForward);
        BindKey("&left", EditOperation.MoveGraphicalLineStart);
        BindKey("&right", EditOperation.MoveGraphicalLineEnd);
        BindKey("^home", EditOperation.MoveTextStart);
        BindKey("^end", EditOperation.MoveTextEnd);
        BindKey("#^home", EditOperation.SelectTextStart);
        BindKey("#^end", EditOperation.SelectTextEnd);
        BindKey("#home", EditOperation.ExpandSelectGraphicalLineStart);
        BindKey("#end", EditOperation.ExpandSelectGraphicalLineEnd);
        BindKey("#^up", EditOperation.SelectParagraphBackward);
        BindKey("#^down", EditOperation.SelectParagraphForward);
        BindKey("#^left", EditOperation.SelectWordLeft);
        BindKey("#^right", EditOperation.SelectWordRight);
        BindKey("#&up", EditOperation.SelectParagraphBackward);
        BindKey("#&down", EditOperation.SelectParagraphForward);
        BindKey("#&left", EditOperation.ExpandSelectGraphicalLineStart);
        BindKey("#&right", EditOperation.ExpandSelectGraphicalLineEnd);
        BindKey("#pgup", EditOperation.SelectTextStart);
        BindKey("#pgdown", EditOperation.SelectTextEnd);
        BindKey("%a", EditOperation.SelectAll);
        BindKey("%x", EditOperation.Cut);
        BindKey("%c", EditOperation.Copy);
        BindKey("%v", EditOperation.Paste);
        BindKey("^d", EditOperation.Delete);
        BindKey("^h", EditOperation.Backspace);
        BindKey("^b", EditOperation.MoveLeft);
        BindKey("^f", EditOperation.MoveRight);
        BindKey("^a", EditOperation.MoveLineStart);
        BindKey("^e", EditOperation.MoveLineEnd);
        BindKey("^delete", EditOperation.DeleteWordForward);
        BindKey("^backspace", EditOperation.DeleteWordBack);
    }

    // The set of the platforms 2, 5 and 7, which this player never reports.
    private static void BindOtherPlatformKeys()
    {
        BindKey("%left", EditOperation.MoveGraphicalLineStart);
        BindKey("%right", EditOperation.MoveGraphicalLineEnd);
        BindKey("&left", EditOperation.MoveWordLeft);
        BindKey("&right", EditOperation.MoveWordRight);
        BindKey("^home", EditOperation.MoveParagraphBackward);
        BindKey("^end", EditOperation.MoveParagraphForward);
        BindKey("home", EditOperation.MoveToEndOfPreviousWord);
        BindKey("end", EditOperation.MoveToStartOfNextWord);
        BindKey("&up", EditOperation.MoveParagraphBackward);
        BindKey("&down", EditOperation.MoveParagraphForward);
        BindKey("#home", EditOperation.SelectToEndOfPreviousWord);
        BindKey("#end", EditOperation.SelectToStartOfNextWord);
        BindKey("#^up", EditOperation.SelectParagraphBackward);
        BindKey("#^down", EditOperation.SelectParagraphForward);
        BindKey("#^home", EditOperation.SelectGraphicalLineStart);
        BindKey("#^end", EditOperation.SelectGraphicalLineEnd);
        BindKey("&delete", EditOperation.DeleteWordForward);
        BindKey("&backspace", EditOperation.DeleteWordBack);
        BindKey("^a", EditOperation.SelectAll);
        BindKey("^x", EditOperation.Cut);
        BindKey("^c", EditOperation.Copy);
        BindKey("^v", EditOperation.Paste);
        BindKey("#delete", EditOperation.Cut);
        BindKey("^insert", EditOperation.Copy);
        BindKey("#insert", EditOperation.Paste);
    }

    // ---- Pointer selection

    private int IndexAtPoint(Vector2 point)
    {
        return Style.GetCursorStringIndex(Position, Content, point + ScrollOffset);
    }

    // A shift-click moves only the anchor.
    public void PlaceCursorAt(Vector2 point)
    {
        Anchor = IndexAtPoint(point);
        if ((Event.Current.Modifiers & 1) == 0)
            Cursor = Anchor;
        ClampPositions();
    }

    public void PlaceAltCursorAt(Vector2 point)
    {
        AlternateCursor = IndexAtPoint(point);
        ClampPositions();
    }

    public bool IsPointInSelection(Vector2 point)
    {
        int index = IndexAtPoint(point);
        return SelectionStart < index && index < SelectionEnd;
    }

    public void SetWholeWordDrag(bool flag)
    {
        WholeWordDrag = flag;
        DragStartIndex = Cursor;
    }

    public void SetDoubleClickSnap(SnapMode mode) { DoubleClickSnap = mode; }

    // Drags the cursor to the point; a whole-word drag snaps both ends to
    // the words or paragraphs around the drag's start and the point. Where a
    // lookup would start outside the text or finds no line break, the ends
    // fall back to the text's start or end and stay inside the text.
    public void ExtendSelectionTo(Vector2 point)
    {
        int index = IndexAtPoint(point);
        if (!WholeWordDrag)
        {
            Cursor = index;
            return;
        }
        int length = Text.Length;
        int start = DragStartIndex;
        if (DoubleClickSnap == SnapMode.Paragraphs)
        {
            if (index < start)
            {
                Cursor = index < 1 ? 0 : NewlineAtOrBefore(index - 2) + 1;
                Anchor = NewlineAtOrBefore(start);
            }
            else
            {
                int newline = NewlineAtOrAfter(index + 1, -1);
                Cursor = index >= length || newline < 0 ? length : newline + 1;
                Anchor = NewlineAtOrBefore(start - 2) + 1;
            }
        }
        else if (index < start)
        {
            Cursor = WordSnap(index, -1);
            Anchor = WordSnap(start, 1);
        }
        else
        {
            if (index >= length)
                index = length - 1;
            Cursor = WordSnap(index, 1);
            Anchor = WordSnap(start - 1, -1);
        }
        Cursor = Clamp(Cursor, length);
        Anchor = Clamp(Anchor, length);
    }

    private int WordSnap(int p, int direction) { return p < 0 ? 0 : ClassRunEnd(p, direction); }

    // ---- Drawing

    // Draws the text with the selection, or the input method's composition
    // in place of the selection, keeping the cursor scrolled into view; the
    // content's text is the given text again afterwards.
    public void DrawWithCursor(string text)
    {
        string composition = Input.compositionString;
        if (composition == null || composition.Length == 0)
        {
            composition = "";
            Text = text;
        }
        else
            Text = text.Substring(0, Cursor) + composition + text.Substring(Anchor, text.Length - Anchor);

        CursorPixelPosition = Style.GetCursorPixelPosition(new Rect(0F, 0F, Position.Width, Position.Height), Content,
                                                           Cursor);
        float lineHeight = Style.RoundedLineHeight;
        Input.compositionCursorPos = CursorPixelPosition + new Vector2(Position.X, Position.Y + lineHeight);

        EdgeOffsets padding = Style.Padding;
        Rect inner = padding.Shrink(Position);
        Vector2 size = Style.CalcSize(Content);

        if (size.x < inner.Width)
            ScrollOffset.x = 0F;
        else
        {
            if (CursorPixelPosition.x + 1F > ScrollOffset.x + inner.Width)
                ScrollOffset.x = CursorPixelPosition.x - inner.Width;
            if (CursorPixelPosition.x < ScrollOffset.x + padding.Left)
                ScrollOffset.x = CursorPixelPosition.x - padding.Left;
        }

        if (size.y < inner.Height)
            ScrollOffset.y = 0F;
        else
        {
            if (CursorPixelPosition.y + lineHeight > ScrollOffset.y + inner.Height + padding.Top)
                ScrollOffset.y = CursorPixelPosition.y - inner.Height - padding.Top + lineHeight;
            if (CursorPixelPosition.y < ScrollOffset.y + padding.Top)
                ScrollOffset.y = CursorPixelPosition.y - padding.Top;
        }
        if (ScrollOffset.y > 0F && size.y - ScrollOffset.y < inner.Height)
            ScrollOffset.y = size.y - inner.Height - padding.Top - padding.Bottom;
        if (ScrollOffset.y < 0F)
            ScrollOffset.y = 0F;

        Style.SetDrawOffsets(-ScrollOffset, ScrollOffset);
        if (composition.Length == 0)
            Style.DrawWithTextSelection(Position, Content, ControlID, Cursor, Anchor);
        else
            Style.DrawWithTextSelection(Position, Content, ControlID, Cursor, Cursor + composition.Length, true);
        if (AlternateCursor != -1)
            Style.DrawCursor(Position, Content, ControlID, AlternateCursor);

        Style.SetDrawOffsets(Vector2.Zero, Vector2.Zero);
        Text = text;
    }

    // ---- Helpers

    private int SelectionStart
    {
        get { return Math.Min(Cursor, Anchor); }
    }

    private int SelectionEnd
    {
        get { return Math.Max(Cursor, Anchor); }
    }

    private void CollapseTo(int index) { Cursor = Anchor = index; }

    private void SwapEnds()
    {
        int cursor = Cursor;
        Cursor = Anchor;
        Anchor = cursor;
    }

    private void ClampToLength()
    {
        int length = Text.Length;
        if (Cursor > length)
            Cursor = length;
        if (Anchor > length)
            Anchor = length;
    }

    private static int Clamp(int index, int length)
    {
        if (index < 0)
            return 0;
        return index > length ? length : index;
    }

    // The first line break at or after the index; notFound when there is
    // none or the index is at or past the end.
    private int NewlineAtOrAfter(int index, int notFound)
    {
        string text = Text;
        if (index >= text.Length)
            return notFound;
        int found = text.IndexOf('\n', index);
        return found >= 0 ? found : notFound;
    }

    // The last line break at or before the index (searching from the last
    // character when the index is past it); -1 when there is none or the
    // index is below 0.
    private int NewlineAtOrBefore(int index)
    {
        string text = Text;
        if (index < 0 || text.Length == 0)
            return -1;
        if (index >= text.Length)
            index = text.Length - 1;
        return text.LastIndexOf('\n', index);
    }
}
}
