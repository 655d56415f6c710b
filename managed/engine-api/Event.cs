using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The GUI event, field for field the engine's input event record. The GUI
// reads events through FilteredType and TypeForControl, which turn the events
// a control may not see into type 11 (ignore).
[StructLayout(LayoutKind.Sequential)]
public sealed class Event
{
    private int m_Type;
    private Vector2 m_MousePosition, m_Delta;
    private int m_Button, m_Modifiers;
    private float m_Pressure;
    private int m_ClickCount;
    private char m_Character;
    private short m_KeyCode;
    private System.IntPtr m_CommandName;

    private static Event s_Current;
    // Key names of key descriptions, lower case; built on first use.
    private static Dictionary<string, KeyDescription> s_KeyNames;

    private struct KeyDescription
    {
        public readonly KeyCode code;
        public readonly char character;

        public KeyDescription(KeyCode code, char character)
        {
            this.code = code;
            this.character = character;
        }
    }

    // Names of the event types in ToString.
    private static readonly string[] s_TypeNames = {
        "pointer down", "pointer up",     "pointer move",     "pointer drag", "key down",
        "key up",       "scroll wheel",   "repaint",          "layout",       "drag updated",
        "drag performed", "ignore",       "used",
    };

    public Event() {}

    // The type as stored.
    public int RawType
    {
        get { return m_Type; }
        set { m_Type = value; }
    }

    // The type as the GUI sees it: events the GUI may not take read as 11.
    public int FilteredType
    {
        get
        {
            if (this != s_Current)
                return m_Type;
            if (!GUI.Enabled)
                return m_Type == 7 || m_Type == 8 || m_Type == 12 ? m_Type : 11;
            if (GUIClip.enabled)
                return m_Type;
            return m_Type == 0 || m_Type == 1 || m_Type == 9 || m_Type == 10 ? 11 : m_Type;
        }
    }

    // The type as the control sees it: while a control owns the pointer,
    // pointer events go to it alone and key events to it or the focused one.
    public int TypeForControl(int controlID)
    {
        int active = GUIUtility.ActiveControlID;
        if (active == 0)
            return FilteredType;
        switch (m_Type)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            if (!GUI.Enabled)
                return 11;
            return GUIClip.enabled || controlID == active ? m_Type : 11;
        case 4:
        case 5:
        case 6:
            if (!GUI.Enabled)
                return 11;
            return GUIClip.enabled || controlID == active || controlID == GUIUtility.FocusedControlID ? m_Type : 11;
        default:
            return m_Type;
        }
    }

    public Vector2 PointerPosition
    {
        get { return m_MousePosition; }
    }

    public Vector2 PointerDelta
    {
        get { return m_Delta; }
    }

    // Bit 1 shift, 2 control, 4 alt, 8 command.
    public int Modifiers
    {
        get { return m_Modifiers; }
        set { m_Modifiers = value; }
    }

    public char Character
    {
        get { return m_Character; }
        set { m_Character = value; }
    }

    public KeyCode KeyCode
    {
        get { return (KeyCode)m_KeyCode; }
        set { m_KeyCode = (short)value; }
    }

    public bool ShiftHeld
    {
        get { return (m_Modifiers & 1) != 0; }
    }

    // The event of the running GUI pass; null outside one.
    public static Event Current
    {
        get { return s_Current; }
        set { s_Current = value; }
    }

    public void MarkUsed() { m_Type = 12; }

    public bool IsKeyEvent
    {
        get
        {
            int type = FilteredType;
            return type == 4 || type == 5;
        }
    }

    public bool IsPointerEvent
    {
        get
        {
            int type = FilteredType;
            return type >= 0 && type <= 3;
        }
    }

    // A key-down event from a description such as a menu shortcut: modifier
    // prefixes ("#" shift, "^" control, "&" alt, "%" command), then a key
    // name, a single character or a KeyCode member name. An unknown name
    // raises ArgumentException.
    public static Event FromKeyDescription(string description)
    {
        Event evt = new Event();
        evt.m_Type = 4;
        int start = 0;
        for (; start < description.Length; ++start)
        {
            int bit;
            switch (description[start])
            {
            case '#':
                bit = 1;
                break;
            case '^':
                bit = 2;
                break;
            case '&':
                bit = 4;
                break;
            case '%':
                bit = 8;
                break;
            default:
                bit = 0;
                break;
            }
            if (bit == 0)
                break;
            evt.m_Modifiers |= bit;
        }
        string rest = description.Substring(start).ToLowerInvariant();
        KeyDescription named;
        if (KeyNames().TryGetValue(rest, out named))
        {
            evt.KeyCode = named.code;
            evt.m_Character = named.character;
        }
        else if (rest.Length == 1)
        {
            evt.m_Character = rest[0];
            evt.m_KeyCode = (short)rest[0];
            if (evt.m_Modifiers != 0)
                evt.m_Character = '\0';
        }
        else
            evt.KeyCode = (KeyCode)Enum.Parse(typeof(KeyCode), rest, true);
        return evt;
    }

    private static Dictionary<string, KeyDescription> KeyNames()
    {
        if (s_KeyNames != null)
            return s_KeyNames;
        Dictionary<string, KeyDescription> names = new Dictionary<string, KeyDescription>();
        for (int digit = 0; digit <= 9; ++digit)
            names["[" + digit + "]"] = new KeyDescription(KeyCode.Keypad0 + digit, (char)('0' + digit));
        names["[.]"] = new KeyDescription(KeyCode.KeypadPeriod, '.');
        names["[/]"] = new KeyDescription(KeyCode.KeypadDivide, '/');
        names["[*]"] = new KeyDescription(KeyCode.KeypadMultiply, '*');
        names["[-]"] = new KeyDescription(KeyCode.KeypadMinus, '-');
        names["[+]"] = new KeyDescription(KeyCode.KeypadPlus, '+');
        names["[=]"] = new KeyDescription(KeyCode.KeypadEquals, '=');
        names["[enter]"] = new KeyDescription(KeyCode.KeypadEnter, '\n');
        names["up"] = new KeyDescription(KeyCode.UpArrow, '\0');
        names["down"] = new KeyDescription(KeyCode.DownArrow, '\0');
        names["left"] = new KeyDescription(KeyCode.LeftArrow, '\0');
        names["right"] = new KeyDescription(KeyCode.RightArrow, '\0');
        names["insert"] = new KeyDescription(KeyCode.Insert, '\0');
        names["home"] = new KeyDescription(KeyCode.Home, '\0');
        names["end"] = new KeyDescription(KeyCode.End, '\0');
        names["pgup"] = new KeyDescription(KeyCode.PageUp, '\0');
        names["page up"] = new KeyDescription(KeyCode.PageUp, '\0');
        names["pgdown"] = new KeyDescription(KeyCode.PageDown, '\0');
        names["page down"] = new KeyDescription(KeyCode.PageDown, '\0');
        for (int f = 1; f <= 15; ++f)
            names["f" + f] = new KeyDescription(KeyCode.F1 + (f - 1), '\0');
        names["backspace"] = new KeyDescription(KeyCode.Backspace, '\0');
        names["tab"] = new KeyDescription(KeyCode.Tab, '\0');
        names["return"] = new KeyDescription(KeyCode.Return, '\n');
        names["escape"] = new KeyDescription(KeyCode.Escape, '\0');
        names["delete"] = new KeyDescription(KeyCode.Delete, '\0');
        names["space"] = new KeyDescription(KeyCode.Space, ' ');
        s_KeyNames = names;
        return names;
    }

    public override int GetHashCode()
    {
        int hash = 1;
        if (IsKeyEvent)
            hash = m_KeyCode;
        if (IsPointerEvent)
            hash = m_MousePosition.GetHashCode();
        return hash * 37 | m_Modifiers;
    }

    // Same filtered type and modifiers, then the key code for key events and
    // the position for pointer events; other events never equal another.
    public override bool Equals(object other)
    {
        if (other == null)
            return false;
        if (ReferenceEquals(this, other))
            return true;
        if (other.GetType() != GetType())
            return false;
        Event evt = (Event)other;
        if (FilteredType != evt.FilteredType || m_Modifiers != evt.m_Modifiers)
            return false;
        if (IsKeyEvent)
            return m_KeyCode == evt.m_KeyCode;
        if (IsPointerEvent)
            return m_MousePosition == evt.m_MousePosition;
        return false;
    }

    public override string ToString()
    {
        string type = TypeName(FilteredType);
        if (IsKeyEvent)
        {
            if (m_Character == '\0')
                return string.Format("Event {0}: modifiers {1}, key code {2}",
                                     new object[] { type, m_Modifiers, KeyCode });
            return string.Concat(new object[] { "Event ", type, ": character ", (int)m_Character, ", modifiers ",
                                                m_Modifiers, ", key code ", KeyCode });
        }
        if (IsPointerEvent)
            return string.Format("Event {0}: position {1}, modifiers {2}",
                                 new object[] { type, m_MousePosition, m_Modifiers });
        return "Event " + type;
    }

    private static string TypeName(int type)
    {
        return type >= 0 && type < s_TypeNames.Length ? s_TypeNames[type] : "type " + type;
    }
}
}
