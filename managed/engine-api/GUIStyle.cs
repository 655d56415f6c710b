using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// How a control looks: eight per-state looks, edge offsets, a font and the
// placement settings. The settings live here and are copied into a native
// style (ApplyToCache) that measures and draws; every change the native side
// must see refreshes that copy.
[Serializable]
[SerializePrivateVariables]
[StructLayout(LayoutKind.Sequential)]
public sealed class GUIStyle
{
    internal IntPtr m_Ptr;
    private string m_Name;
    private GUIStyleLook m_Normal;
    private GUIStyleLook m_Hover;
    private GUIStyleLook m_Active;
    private GUIStyleLook m_Focused;
    private GUIStyleLook m_OnNormal;
    private GUIStyleLook m_OnHover;
    private GUIStyleLook m_OnActive;
    private GUIStyleLook m_OnFocused;
    // Border and overflow are read by the native drawing only.
    private EdgeOffsets m_Border;
    private EdgeOffsets m_Padding;
    private EdgeOffsets m_Margin;
    private EdgeOffsets m_Overflow;
    private Font m_Font;
    // How image and text share the content area; 2 is the image alone.
    private int m_ImagePosition;
    private int m_Alignment;
    private bool m_WordWrap;
    private int m_TextClipping;
    private Vector2 m_ContentOffset;
    private Vector2 m_ClipOffset;
    // 0: not fixed.
    private float m_FixedWidth;
    private float m_FixedHeight;
    private int m_FontSize;
    private int m_FontStyle;
    // Read by the layout only.
    private bool m_StretchWidth;
    private bool m_StretchHeight;

    // Whether drawing marks the control with keyboard focus.
    public static bool MarkKeyboardFocus;
    private static GUIStyle s_BlankStyle;

    static GUIStyle() { MarkKeyboardFocus = true; }

    public GUIStyle()
    {
        m_Name = "";
        m_Normal = new GUIStyleLook();
        m_Hover = new GUIStyleLook();
        m_Active = new GUIStyleLook();
        m_Focused = new GUIStyleLook();
        m_OnNormal = new GUIStyleLook();
        m_OnHover = new GUIStyleLook();
        m_OnActive = new GUIStyleLook();
        m_OnFocused = new GUIStyleLook();
        m_Border = new EdgeOffsets();
        m_Padding = new EdgeOffsets();
        m_Margin = new EdgeOffsets();
        m_Overflow = new EdgeOffsets();
        m_TextClipping = 1;
        m_ContentOffset = new Vector2(0F, 0F);
        m_ClipOffset = new Vector2(0F, 0F);
        m_StretchWidth = true;
        Init();
        m_Normal.m_Owner = this;
        m_Hover.m_Owner = this;
        m_Active.m_Owner = this;
        m_Focused.m_Owner = this;
        m_OnNormal.m_Owner = this;
        m_OnHover.m_Owner = this;
        m_OnActive.m_Owner = this;
        m_OnFocused.m_Owner = this;
        m_Border.m_SourceStyle = this;
        m_Padding.m_SourceStyle = this;
        m_Margin.m_SourceStyle = this;
        m_Overflow.m_SourceStyle = this;
        ApplyToCache();
    }

    ~GUIStyle() { Cleanup(); }

    // A style with every setting at its start value; the layout compares
    // styles against it by reference.
    public static GUIStyle BlankStyle
    {
        get
        {
            if (s_BlankStyle == null)
                s_BlankStyle = new GUIStyle();
            return s_BlankStyle;
        }
    }

    public string Name
    {
        get { return m_Name; }
        set { m_Name = value; }
    }

    public GUIStyleLook Normal
    {
        get { return m_Normal; }
    }

    public EdgeOffsets Margin
    {
        get { return m_Margin; }
    }

    public EdgeOffsets Padding
    {
        get { return m_Padding; }
    }

    public int ContentPlacement
    {
        get { return m_ImagePosition; }
    }

    public float FixedWidth
    {
        get { return m_FixedWidth; }
    }

    public float FixedHeight
    {
        get { return m_FixedHeight; }
    }

    public Vector2 ContentOffset
    {
        set
        {
            m_ContentOffset = value;
            ApplyToCache();
        }
    }

    public Vector2 ClipOffset
    {
        set
        {
            m_ClipOffset = value;
            ApplyToCache();
        }
    }

    // Both offsets with one copy into the native style, where setting each
    // copies the whole style.
    internal void SetDrawOffsets(Vector2 contentOffset, Vector2 clipOffset)
    {
        m_ContentOffset = contentOffset;
        m_ClipOffset = clipOffset;
        ApplyToCache();
    }

    public bool StretchWidth
    {
        get { return m_StretchWidth; }
        set
        {
            m_StretchWidth = value;
            ApplyToCache();
        }
    }

    public bool StretchHeight
    {
        get { return m_StretchHeight; }
        set
        {
            m_StretchHeight = value;
            ApplyToCache();
        }
    }

    // Copies the settings into the native style; also run after the fields
    // were read from a file.
    public void ApplyToCache() { Internal_ApplyToCache(); }

    // The line height of the style's font, rounded half to even.
    public float RoundedLineHeight
    {
        get { return (float)Math.Round(Internal_GetLineHeight(m_Ptr)); }
    }

    // Whether the height of the content depends on the width it gets.
    public bool HeightDependsOnWidth() { return m_FixedHeight == 0F && m_WordWrap && m_ImagePosition != 2; }

    public Vector2 CalcSize(GUIDisplayContent content)
    {
        Vector2 size;
        Internal_CalcSize(m_Ptr, content.Text, content.Image, out size);
        return size;
    }

    public float CalcHeight(GUIDisplayContent content, float width)
    {
        return Internal_CalcHeight(m_Ptr, content.Text, content.Image, width);
    }

    public void CalcMinMaxWidth(GUIDisplayContent content, out float minWidth, out float maxWidth)
    {
        Internal_CalcMinMaxWidth(m_Ptr, content.Text, content.Image, out minWidth, out maxWidth);
    }

    // Where the cursor in front of the character at cursorStringIndex lies.
    public Vector2 GetCursorPixelPosition(Rect position, GUIDisplayContent content, int cursorStringIndex)
    {
        ApplyToCache();
        Vector2 result;
        INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.Text, content.Image,
                                                      cursorStringIndex, out result);
        return result;
    }

    // The index of the character in front of which the point lies.
    public int GetCursorStringIndex(Rect position, GUIDisplayContent content, Vector2 cursorPixelPosition)
    {
        ApplyToCache();
        return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.Text, content.Image,
                                                           ref cursorPixelPosition);
    }

    public static void DrawCore(IntPtr style, Rect position, string text, Texture image, bool isHover, bool isActive,
                                bool on, bool hasKeyboardFocus)
    {
        GUIStyleDrawArgs arguments = new GUIStyleDrawArgs();
        arguments.image = image;
        arguments.style = style;
        arguments.position = position;
        Internal_Draw(ref arguments, text, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        DrawCore(m_Ptr, position, null, null, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, GUIDisplayContent content, bool isHover, bool isActive, bool on,
                     bool hasKeyboardFocus)
    {
        DrawCore(m_Ptr, position, content.Text, content.Image, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, GUIDisplayContent content, int controlID) { Draw(position, content, controlID, false); }

    // The controls' form: hover and active follow the pointer (only while a
    // touch is on the screen), keyboard focus follows the focused control.
    public void Draw(Rect position, GUIDisplayContent content, int controlID, bool on)
    {
        Vector2 pointer = Event.Current.PointerPosition;
        bool inside = position.ContainsPoint(pointer.x, pointer.y) && Internal_AnyTouchesOnScreen();
        bool pointed = inside && GUIClip.enabled;
        int active = GUIUtility.ActiveControlID;
        bool isHover = pointed && (active == controlID || active == 0);
        if (pointed)
            GUIUtility.SetMouseUsed(true);
        bool isActive = controlID == active && GUI.Enabled && inside;
        bool hasKeyboardFocus = controlID == GUIUtility.FocusedControlID && GUI.Enabled && MarkKeyboardFocus;
        DrawCore(m_Ptr, position, content.Text, content.Image, isHover, isActive, on, hasKeyboardFocus);
    }

    // The settings' cursor colour while the cursor blinks on (all the time
    // for a flash speed of 0), else transparent.
    private static Color BlinkingCursorColor()
    {
        GUISettings settings = GUI.Skin.Settings;
        float speed = settings.CursorFlashSpeed;
        if (speed == 0F)
            return settings.CursorColor;
        float phase = (float)(((double)Time.realtimeSinceStartup - Internal_GetCursorFlashOffset()) % speed / speed);
        return phase < 0.5F ? settings.CursorColor : new Color(0F, 0F, 0F, 0F);
    }

    public static void DrawCursorCore(IntPtr style, Rect position, string text, Texture image, int cursorIndex,
                                      Color cursorColor)
    {
        INTERNAL_CALL_Internal_DrawCursor(style, ref position, text, image, cursorIndex, ref cursorColor);
    }

    // The text cursor in front of the character at cursorIndex, in repaints.
    public void DrawCursor(Rect position, GUIDisplayContent content, int controlID, int cursorIndex)
    {
        if (Event.Current.FilteredType != 7)
            return;
        ApplyToCache();
        DrawCursorCore(m_Ptr, position, content.Text, content.Image, cursorIndex, BlinkingCursorColor());
    }

    public void DrawWithTextSelection(Rect position, GUIDisplayContent content, int controlID, int firstSelected,
                                      int lastSelected)
    {
        DrawWithTextSelection(position, content, controlID, firstSelected, lastSelected, false);
    }

    // The content with the characters from firstSelected to lastSelected
    // selected (or underlined as a composition).
    public void DrawWithTextSelection(Rect position, GUIDisplayContent content, int controlID, int firstSelected,
                                      int lastSelected, bool asComposition)
    {
        Color cursorColor = BlinkingCursorColor();
        GUIStyleSelectionDrawArgs arguments = new GUIStyleSelectionDrawArgs();
        arguments.style = m_Ptr;
        arguments.image = content.Image;
        arguments.position = position;
        arguments.firstPos = firstSelected;
        arguments.lastPos = lastSelected;
        arguments.cursorColor = cursorColor;
        arguments.selectionColor = GUI.Skin.Settings.SelectionColor;
        Vector2 pointer = Event.Current.PointerPosition;
        bool isHover = position.ContainsPoint(pointer.x, pointer.y);
        bool isActive = controlID == GUIUtility.ActiveControlID;
        bool hasKeyboardFocus = controlID == GUIUtility.FocusedControlID && MarkKeyboardFocus;
        Internal_DrawWithTextSelection(ref arguments, content.Text, isHover, isActive, false, hasKeyboardFocus,
                                       asComposition);
    }

    public override string ToString() { return string.Format("GUIStyle '{0}'", m_Name); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Init();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Cleanup();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_ApplyToCache();
    // The font of styles without one; null selects the built-in font.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetDefaultFont(Font font);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_GetLineHeight(IntPtr style);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_CalcSize(IntPtr style, string text, Texture image, out Vector2 size);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_CalcHeight(IntPtr style, string text, Texture image, float width);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_CalcMinMaxWidth(IntPtr style, string text, Texture image, out float minWidth,
                                                        out float maxWidth);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_Draw(ref GUIStyleDrawArgs arguments, string text, bool isHover, bool isActive,
                                             bool on, bool hasKeyboardFocus);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_DrawWithTextSelection(ref GUIStyleSelectionDrawArgs arguments, string text,
                                                              bool isHover, bool isActive, bool on,
                                                              bool hasKeyboardFocus, bool asComposition);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr style, ref Rect position, string text,
                                                                 Texture image, int cursorIndex, ref Color cursorColor);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr style, ref Rect position, string text,
                                                                          Texture image, ref Vector2 point);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr style, ref Rect position,
                                                                             string text, Texture image,
                                                                             int cursorIndex, out Vector2 result);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_GetCursorFlashOffset();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool Internal_AnyTouchesOnScreen();
}
}
