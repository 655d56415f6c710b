using System;
using System.Collections;

namespace OrvexEngine
{
// A font, the twenty styles of the built-in controls, any number of named
// custom styles and the text-editing settings. Styles are looked up by name
// ignoring case; an unknown name gives MissingStyle.
[SerializePrivateVariables]
public sealed class GUISkin : ScriptableObject
{
#pragma warning disable 649
    private Font m_Font;
#pragma warning restore 649
    private GUIStyle m_BoxStyle;
    private GUIStyle m_ButtonStyle;
    private GUIStyle m_ToggleStyle;
    private GUIStyle m_LabelStyle;
    private GUIStyle m_TextFieldStyle;
    private GUIStyle m_TextAreaStyle;
    private GUIStyle m_WindowStyle;
    private GUIStyle m_HorizontalSliderStyle;
    private GUIStyle m_HorizontalSliderThumbStyle;
    private GUIStyle m_VerticalSliderStyle;
    private GUIStyle m_VerticalSliderThumbStyle;
    private GUIStyle m_HorizontalScrollbarStyle;
    private GUIStyle m_HorizontalScrollbarThumbStyle;
    private GUIStyle m_HorizontalScrollbarDecreaseStyle;
    private GUIStyle m_HorizontalScrollbarIncreaseStyle;
    private GUIStyle m_VerticalScrollbarStyle;
    private GUIStyle m_VerticalScrollbarThumbStyle;
    private GUIStyle m_VerticalScrollbarDecreaseStyle;
    private GUIStyle m_VerticalScrollbarIncreaseStyle;
    private GUIStyle m_ScrollViewStyle;
    private GUIStyle[] m_CustomStyles;
    private GUISettings m_Settings = new GUISettings();
    // Styles by lower-case name; built on the first lookup.
    [NonSerialized]
    private Hashtable m_Styles;

    private static GUIStyle s_MissingStyle;
    // Told whenever a skin becomes the current one.
    public static SkinChangedHandler SkinChanged;
    // The skin made current last.
    public static GUISkin ActiveSkin;

    public GUISkin() { m_CustomStyles = new GUIStyle[1]; }

    public Font Font
    {
        get { return m_Font; }
    }

    public GUIStyle BoxStyle
    {
        get { return m_BoxStyle; }
    }

    public GUIStyle ButtonStyle
    {
        get { return m_ButtonStyle; }
    }

    public GUIStyle ToggleStyle
    {
        get { return m_ToggleStyle; }
    }

    public GUIStyle LabelStyle
    {
        get { return m_LabelStyle; }
    }

    public GUIStyle TextFieldStyle
    {
        get { return m_TextFieldStyle; }
    }

    public GUIStyle TextAreaStyle
    {
        get { return m_TextAreaStyle; }
    }

    public GUIStyle WindowStyle
    {
        get { return m_WindowStyle; }
    }

    public GUIStyle HorizontalSliderStyle
    {
        get { return m_HorizontalSliderStyle; }
    }

    public GUIStyle HorizontalSliderThumbStyle
    {
        get { return m_HorizontalSliderThumbStyle; }
    }

    public GUIStyle VerticalSliderStyle
    {
        get { return m_VerticalSliderStyle; }
    }

    public GUIStyle VerticalSliderThumbStyle
    {
        get { return m_VerticalSliderThumbStyle; }
    }

    public GUIStyle HorizontalScrollbarStyle
    {
        get { return m_HorizontalScrollbarStyle; }
    }

    public GUIStyle HorizontalScrollbarThumbStyle
    {
        get { return m_HorizontalScrollbarThumbStyle; }
    }

    public GUIStyle HorizontalScrollbarDecreaseStyle
    {
        get { return m_HorizontalScrollbarDecreaseStyle; }
    }

    public GUIStyle HorizontalScrollbarIncreaseStyle
    {
        get { return m_HorizontalScrollbarIncreaseStyle; }
    }

    public GUIStyle VerticalScrollbarStyle
    {
        get { return m_VerticalScrollbarStyle; }
    }

    public GUIStyle VerticalScrollbarThumbStyle
    {
        get { return m_VerticalScrollbarThumbStyle; }
    }

    public GUIStyle VerticalScrollbarDecreaseStyle
    {
        get { return m_VerticalScrollbarDecreaseStyle; }
    }

    public GUIStyle VerticalScrollbarIncreaseStyle
    {
        get { return m_VerticalScrollbarIncreaseStyle; }
    }

    public GUIStyle ScrollViewStyle
    {
        get { return m_ScrollViewStyle; }
    }

    public GUISettings Settings
    {
        get { return m_Settings; }
    }

    // What a lookup of an unknown style name gets.
    public static GUIStyle MissingStyle
    {
        get
        {
            if (s_MissingStyle == null)
                s_MissingStyle = new GUIStyle();
            return s_MissingStyle;
        }
    }

    // Makes the missing built-in styles and the table of styles by name.
    public void IndexStyles()
    {
        if (m_BoxStyle == null)
            m_BoxStyle = new GUIStyle();
        if (m_ButtonStyle == null)
            m_ButtonStyle = new GUIStyle();
        if (m_ToggleStyle == null)
            m_ToggleStyle = new GUIStyle();
        if (m_LabelStyle == null)
            m_LabelStyle = new GUIStyle();
        if (m_TextFieldStyle == null)
            m_TextFieldStyle = new GUIStyle();
        if (m_TextAreaStyle == null)
            m_TextAreaStyle = new GUIStyle();
        if (m_WindowStyle == null)
            m_WindowStyle = new GUIStyle();
        if (m_HorizontalSliderStyle == null)
            m_HorizontalSliderStyle = new GUIStyle();
        if (m_HorizontalSliderThumbStyle == null)
            m_HorizontalSliderThumbStyle = new GUIStyle();
        if (m_VerticalSliderStyle == null)
            m_VerticalSliderStyle = new GUIStyle();
        if (m_VerticalSliderThumbStyle == null)
            m_VerticalSliderThumbStyle = new GUIStyle();
        if (m_HorizontalScrollbarStyle == null)
            m_HorizontalScrollbarStyle = new GUIStyle();
        if (m_HorizontalScrollbarThumbStyle == null)
            m_HorizontalScrollbarThumbStyle = new GUIStyle();
        if (m_HorizontalScrollbarDecreaseStyle == null)
            m_HorizontalScrollbarDecreaseStyle = new GUIStyle();
        if (m_HorizontalScrollbarIncreaseStyle == null)
            m_HorizontalScrollbarIncreaseStyle = new GUIStyle();
        if (m_VerticalScrollbarStyle == null)
            m_VerticalScrollbarStyle = new GUIStyle();
        if (m_VerticalScrollbarThumbStyle == null)
            m_VerticalScrollbarThumbStyle = new GUIStyle();
        if (m_VerticalScrollbarDecreaseStyle == null)
            m_VerticalScrollbarDecreaseStyle = new GUIStyle();
        if (m_VerticalScrollbarIncreaseStyle == null)
            m_VerticalScrollbarIncreaseStyle = new GUIStyle();
        if (m_ScrollViewStyle == null)
            m_ScrollViewStyle = new GUIStyle();

        m_Styles = new Hashtable();
        Enter("box", m_BoxStyle);
        Enter("button", m_ButtonStyle);
        Enter("toggle", m_ToggleStyle);
        Enter("label", m_LabelStyle);
        Enter("window", m_WindowStyle);
        Enter("textfield", m_TextFieldStyle);
        Enter("textarea", m_TextAreaStyle);
        Enter("horizontalslider", m_HorizontalSliderStyle);
        Enter("horizontalsliderthumb", m_HorizontalSliderThumbStyle);
        Enter("verticalslider", m_VerticalSliderStyle);
        Enter("verticalsliderthumb", m_VerticalSliderThumbStyle);
        Enter("horizontalscrollbar", m_HorizontalScrollbarStyle);
        Enter("horizontalscrollbarthumb", m_HorizontalScrollbarThumbStyle);
        Enter("horizontalscrollbardecrease", m_HorizontalScrollbarDecreaseStyle);
        Enter("horizontalscrollbarincrease", m_HorizontalScrollbarIncreaseStyle);
        Enter("verticalscrollbar", m_VerticalScrollbarStyle);
        Enter("verticalscrollbarthumb", m_VerticalScrollbarThumbStyle);
        Enter("verticalscrollbardecrease", m_VerticalScrollbarDecreaseStyle);
        Enter("verticalscrollbarincrease", m_VerticalScrollbarIncreaseStyle);
        Enter("scrollview", m_ScrollViewStyle);
        if (m_CustomStyles != null)
        {
            foreach (GUIStyle style in m_CustomStyles)
            {
                if (style != null)
                    m_Styles[style.Name.ToLowerInvariant()] = style;
            }
        }
        GUIStyle missing = MissingStyle;
        missing.StretchHeight = true;
        missing.Normal.TextColor = new Color(1F, 0F, 0F, 1F);
    }

    private void Enter(string name, GUIStyle style)
    {
        style.Name = name;
        m_Styles[name] = style;
    }

    // The style of that name, ignoring case; null when the skin has none.
    public GUIStyle TryStyleByName(string name)
    {
        if (this == null)
        {
            Debug.WriteError("The GUI skin was destroyed; its styles cannot be looked up.");
            return null;
        }
        if (m_Styles == null)
            IndexStyles();
        return (GUIStyle)m_Styles[LowerCaseName(name)];
    }

    // Style names as scripts look them up, each with its lower-case form:
    // the same few names come every frame. Emptied when it grows past a
    // bound, so names made up on the fly cannot fill it.
    private const int LowerCaseNameLimit = 256;
    private static Hashtable s_LowerCaseNames = new Hashtable();

    private static string LowerCaseName(string name)
    {
        string lower = name != null ? (string)s_LowerCaseNames[name] : null;
        if (lower != null)
            return lower;
        lower = name.ToLowerInvariant();
        if (s_LowerCaseNames.Count >= LowerCaseNameLimit)
            s_LowerCaseNames.Clear();
        s_LowerCaseNames[name] = lower;
        return lower;
    }

    // The style of that name, ignoring case; MissingStyle, with a warning,
    // when the skin has none.
    public GUIStyle StyleByName(string name)
    {
        GUIStyle style = TryStyleByName(name);
        if (style != null)
            return style;
        Event current = Event.Current;
        string skinName = this != null ? this.name : "(destroyed)";
        Debug.WriteWarning("The GUI skin " + skinName + " has no style named '" + name + "' (event type " +
                           (current != null ? current.RawType.ToString() : "none") + ").");
        return MissingStyle;
    }

    // Makes this the current skin: its font becomes the styles' default.
    public void Activate()
    {
        ActiveSkin = this;
        GUIStyle.SetDefaultFont(m_Font);
        if (SkinChanged != null)
            SkinChanged();
    }
}
}
