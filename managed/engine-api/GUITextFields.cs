namespace OrvexEngine
{
// The text fields, text areas and password fields. They are edited on the
// system's on-screen keyboard: a press opens it with the field's text, every
// repaint copies its text back, and the field lets go of it when the user is
// done. Each field keeps a TextFieldEditor as its state object.
public sealed partial class GUI
{
    public static string TextInput(Rect position, string text)
    {
        return TextInputWith(position, text, -1, Skin.TextFieldStyle, false);
    }

    public static string TextInput(Rect position, string text, int maxLength)
    {
        return TextInputWith(position, text, maxLength, Skin.TextFieldStyle, false);
    }

    public static string TextInput(Rect position, string text, GUIStyle style)
    {
        return TextInputWith(position, text, -1, style, false);
    }

    // Several lines, unlike the other forms.
    public static string TextInput(Rect position, string text, int maxLength, GUIStyle style)
    {
        return TextInputWith(position, text, maxLength, style, true);
    }

    public static string MultiLineTextInput(Rect position, string text)
    {
        return TextInputWith(position, text, -1, Skin.TextAreaStyle, true);
    }

    public static string MultiLineTextInput(Rect position, string text, int maxLength)
    {
        return TextInputWith(position, text, maxLength, Skin.TextAreaStyle, true);
    }

    public static string MultiLineTextInput(Rect position, string text, GUIStyle style)
    {
        return TextInputWith(position, text, -1, style, true);
    }

    // One line, unlike the other forms.
    public static string MultiLineTextInput(Rect position, string text, int maxLength, GUIStyle style)
    {
        return TextInputWith(position, text, maxLength, style, false);
    }

    public static string TextInputFromContent(Rect position, GUIDisplayContent content, int maxLength, GUIStyle style)
    {
        int id = GUIUtility.NextControlID(1, position);
        GUIDisplayContent scratch = GUIDisplayContent.ScratchContent(content.Text, content.Image);
        DoTextInputCore(position, id, scratch, false, maxLength, style, null);
        return scratch.Text;
    }

    private static string TextInputWith(Rect position, string text, int maxLength, GUIStyle style, bool multiline)
    {
        int id = GUIUtility.NextControlID(1, position);
        GUIDisplayContent scratch = GUIDisplayContent.ScratchContent(text);
        DoTextInputCore(position, id, scratch, multiline, maxLength, style, null);
        return scratch.Text;
    }

    public static void DoTextInput(Rect position, int id, GUIDisplayContent content, bool multiline, int maxLength,
                                   GUIStyle style)
    {
        DoTextInputCore(position, id, content, multiline, maxLength, style, null);
    }

    public static string SecretTextInput(Rect position, string password, char maskCharacter)
    {
        return SecretTextInputCore(position, password, maskCharacter, -1, Skin.TextFieldStyle);
    }

    public static string SecretTextInput(Rect position, string password, char maskCharacter, int maxLength)
    {
        return SecretTextInputCore(position, password, maskCharacter, maxLength, Skin.TextFieldStyle);
    }

    public static string SecretTextInput(Rect position, string password, char maskCharacter, GUIStyle style)
    {
        return SecretTextInputCore(position, password, maskCharacter, -1, style);
    }

    public static string SecretTextInput(Rect position, string password, char maskCharacter, int maxLength,
                                         GUIStyle style)
    {
        return SecretTextInputCore(position, password, maskCharacter, maxLength, style);
    }

    // The field shows the mask; the keyboard gets the password in secure
    // mode. The password comes back as it was unless this call changed it;
    // the changed flag is kept set when it was set before.
    private static string SecretTextInputCore(Rect position, string password, char maskCharacter, int maxLength,
                                              GUIStyle style)
    {
        GUIDisplayContent scratch = GUIDisplayContent.ScratchContent(MaskedText(password, maskCharacter));
        bool changedBefore = ValueChanged;
        ValueChanged = false;
        int id = GUIUtility.NextControlID(1);
        DoTextInputCore(position, id, scratch, false, maxLength, style, password, maskCharacter);
        string result = ValueChanged ? scratch.Text : password;
        ValueChanged = ValueChanged || changedBefore;
        return result;
    }

    // The mask character once per character of the password in repaints and
    // presses, the password itself in other events.
    public static string MaskedText(string password, char maskCharacter)
    {
        int type = Event.Current.FilteredType;
        if (type == 7 || type == 0)
            return "".PadRight(password.Length, maskCharacter);
        return password;
    }

    public static void DoTextInputCore(Rect position, int id, GUIDisplayContent content, bool multiline, int maxLength,
                                       GUIStyle style, string secretText)
    {
        DoTextInputCore(position, id, content, multiline, maxLength, style, secretText, '*');
    }

    // A password field draws the keyboard's text masked with maskCharacter.
    private static void DoTextInputCore(Rect position, int id, GUIDisplayContent content, bool multiline,
                                        int maxLength, GUIStyle style, string secretText, char maskCharacter)
    {
        CutToMaximumLength(content, maxLength);
        GUIUtility.RequireInsideGUIPass();
        TextFieldEditor editor = (TextFieldEditor)GUIUtility.StateObjectFor(typeof(TextFieldEditor), id);
        editor.Content.Text = content.Text;
        editor.SaveBackup();
        editor.Position = position;
        editor.Style = style;
        editor.MultiLine = multiline;
        editor.ControlID = id;
        editor.ClampPositions();

        Event current = Event.Current;
        switch (current.FilteredType)
        {
        case 0:
            Vector2 pointer = current.PointerPosition;
            if (!position.ContainsPoint(pointer.x, pointer.y))
                break;
            GUIUtility.ActiveControlID = id;
            // The field pressed before loses its keyboard, which stays open
            // for the new one.
            if (ActiveTextFieldID != -1 && ActiveTextFieldID != id)
            {
                TextFieldEditor previous =
                    (TextFieldEditor)GUIUtility.StateObjectFor(typeof(TextFieldEditor), ActiveTextFieldID);
                previous.Keyboard = null;
            }
            ActiveTextFieldID = id;
            if (GUIUtility.FocusedControlID != id)
                GUIUtility.FocusedControlID = id;
            editor.Keyboard = TouchScreenKeyboard.Open(secretText != null ? secretText : content.Text,
                                                       TouchScreenKeyboardType.Default, true, multiline,
                                                       secretText != null);
            current.MarkUsed();
            break;
        case 7:
            if (editor.Keyboard != null)
            {
                content.Text = editor.Keyboard.text;
                CutToMaximumLength(content, maxLength);
                if (editor.Keyboard.done)
                {
                    editor.Keyboard = null;
                    ValueChanged = true;
                }
            }
            if (secretText != null)
            {
                // What the keyboard holds is the password: never drawn.
                style.Draw(position, new GUIDisplayContent("".PadRight(content.Text.Length, maskCharacter)), id,
                           false);
            }
            else
                style.Draw(position, content, id, false);
            break;
        }
    }

    private static void CutToMaximumLength(GUIDisplayContent content, int maxLength)
    {
        if (maxLength >= 0 && content.Text.Length > maxLength)
            content.Text = content.Text.Substring(0, maxLength);
    }
}
}
