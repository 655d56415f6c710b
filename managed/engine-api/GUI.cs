using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The immediate-mode GUI's shared state (skin, tint colours, enabled and
// changed flags, tooltips, transform, the control-ID hints) and its passive
// controls.
public sealed partial class GUI
{
    // Value step of a scroll bar's end button.
    public static float ScrollStepSize;
    // The scroll bar whose end button is held.
    public static int ScrollControlID;
    // The text field that owns the on-screen keyboard; -1 for none.
    public static int ActiveTextFieldID;
    public static GUISkin CurrentSkin;
    private static bool s_ValueChanged;
    private static Color s_DrawColor;
    private static Color s_BackgroundDrawColor;
    private static Color s_ContentDrawColor;
    public static bool ControlsEnabled;
    // The tooltip a script set.
    public static string AssignedTooltip;
    // The tooltip of the last hovered control, kept for the whole pass.
    public static string PassTooltip;
    // The tooltip of the last hovered control, cleared for each window.
    private static string s_CurrentTooltip;
    private static Rect s_TooltipRect;
    // Control-ID hints of the control kinds.
    public static int BoxHint;
    public static int ButtonHint;
    public static int RepeatButtonHint;
    public static int ToggleHint;
    public static int ButtonGridHint;
    public static int SliderHint;
    public static int GroupHint;
    public static int ScrollViewHint;
    // The open scroll views, innermost on top.
    public static Stack ScrollViewStack;
    public static int FocusedWindowID;
    public static bool WindowOrderDirty;
    public static WindowTable MainWindowTable;
    // When a held repeat step fires next.
    public static DateTime NextScrollStepTime;
    public static int ScrollTroughSide;

    static GUI()
    {
        ScrollStepSize = 10F;
        ScrollControlID = 0;
        ActiveTextFieldID = -1;
        s_DrawColor = Color.White;
        s_BackgroundDrawColor = Color.White;
        s_ContentDrawColor = Color.White;
        ControlsEnabled = true;
        AssignedTooltip = "";
        PassTooltip = "";
        s_CurrentTooltip = "";
        BoxHint = "box".GetHashCode();
        ButtonHint = "button".GetHashCode();
        RepeatButtonHint = "repeatbutton".GetHashCode();
        ToggleHint = "toggle".GetHashCode();
        ButtonGridHint = "buttongrid".GetHashCode();
        SliderHint = "slider".GetHashCode();
        GroupHint = "groupframe".GetHashCode();
        ScrollViewHint = "scrollview".GetHashCode();
        ScrollViewStack = new Stack();
        FocusedWindowID = -1;
        NextScrollStepTime = LocalClock.Now;
    }

    // The current skin; setting null (or a destroyed skin) selects the
    // built-in skin of the current skin mode. Only inside a GUI pass.
    public static GUISkin Skin
    {
        get
        {
            GUIUtility.RequireInsideGUIPass();
            return CurrentSkin;
        }
        set
        {
            GUIUtility.RequireInsideGUIPass();
            if (!value)
                value = GUIUtility.CurrentBuiltinSkin();
            CurrentSkin = value;
            if (value != null)
                value.Activate();
        }
    }

    // The global tint of everything the GUI draws.
    public static Color DrawColor
    {
        get { return s_DrawColor; }
        set
        {
            s_DrawColor = value;
            SendColors();
        }
    }

    public static Color BackgroundDrawColor
    {
        get { return s_BackgroundDrawColor; }
        set
        {
            s_BackgroundDrawColor = value;
            SendColors();
        }
    }

    public static Color ContentDrawColor
    {
        get { return s_ContentDrawColor; }
        set
        {
            s_ContentDrawColor = value;
            SendColors();
        }
    }

    public static void SendColors() { Internal_UpdateColors(s_DrawColor, s_BackgroundDrawColor, s_ContentDrawColor); }

    private static void Internal_UpdateColors(Color global, Color background, Color content)
    {
        INTERNAL_CALL_Internal_UpdateColors(ref global, ref background, ref content);
    }

    // Whether controls react to input.
    public static bool Enabled
    {
        get { return ControlsEnabled; }
        set
        {
            ControlsEnabled = value;
            Internal_SetEnabled(value);
        }
    }

    // Whether a control changed its value during this pass.
    public static bool ValueChanged
    {
        get { return s_ValueChanged; }
        set { s_ValueChanged = value; }
    }

    // The transform of everything the GUI draws.
    public static Matrix4x4 Matrix
    {
        get { return GUIClip.GetMatrix(); }
        set
        {
            Event current = Event.Current;
            GUIClip.SetMatrix(current, current.FilteredType, value);
        }
    }

    // The hovered control's tooltip, else the one a script set, else the
    // pass's.
    public static string Tooltip
    {
        get
        {
            if (s_CurrentTooltip.Length != 0)
                return s_CurrentTooltip;
            if (AssignedTooltip.Length != 0)
                return AssignedTooltip;
            return PassTooltip;
        }
        set
        {
            PassTooltip = value;
            AssignedTooltip = value;
            s_CurrentTooltip = value;
        }
    }

    public static string CurrentTooltip
    {
        get { return s_CurrentTooltip; }
    }

    public static Rect TooltipRect
    {
        get { return s_TooltipRect; }
        set { s_TooltipRect = value; }
    }

    // White colours, enabled, no tooltips set in this pass (the pass's
    // tooltip stays).
    public static void ResetState()
    {
        s_DrawColor = Color.White;
        s_BackgroundDrawColor = Color.White;
        s_ContentDrawColor = Color.White;
        Enabled = true;
        AssignedTooltip = "";
        s_CurrentTooltip = "";
        SendColors();
    }

    public static void NameNextControl(string name) { GUIUtility.NameNextControl(name); }

    public static string NameOfFocusedControl() { return GUIUtility.NameOfFocusedControl(); }

    public static void FocusNamedControl(string name) { GUIUtility.FocusNamedControl(name); }

    public static void PushClip(Rect rect)
    {
        Event current = Event.Current;
        GUIClip.Push(current, current.FilteredType, rect, Vector2.Zero, Vector2.Zero, false);
    }

    public static void PushScrolledClip(Rect rect, Vector2 scrollOffset)
    {
        Event current = Event.Current;
        GUIClip.Push(current, current.FilteredType, rect, scrollOffset, Vector2.Zero, false);
    }

    public static void ShowBox(Rect position, string text)
    {
        DrawBox(position, GUIDisplayContent.ScratchContent(text), Skin.BoxStyle);
    }

    public static void ShowBox(Rect position, Texture image)
    {
        DrawBox(position, GUIDisplayContent.ScratchContent(image), Skin.BoxStyle);
    }

    public static void ShowBox(Rect position, GUIDisplayContent content) { DrawBox(position, content, Skin.BoxStyle); }

    public static void ShowBox(Rect position, string text, GUIStyle style)
    {
        DrawBox(position, GUIDisplayContent.ScratchContent(text), style);
    }

    public static void ShowBox(Rect position, Texture image, GUIStyle style)
    {
        DrawBox(position, GUIDisplayContent.ScratchContent(image), style);
    }

    // A box takes a passive control ID in every event and draws in repaints;
    // it takes no tooltip.
    public static void DrawBox(Rect position, GUIDisplayContent content, GUIStyle style)
    {
        GUIUtility.RequireInsideGUIPass();
        int id = GUIUtility.NextControlID(BoxHint, 2);
        if (Event.Current.FilteredType == 7)
            style.Draw(position, content, id);
    }

    // The innermost open scroll view; scroll views are not shown yet, so
    // there is none.
    public static ScrollViewRecord CurrentScrollView
    {
        get { return null; }
    }

    // Windows are not shown yet: there is no window to focus, handle or draw.
    public static void FocusWindowById(int id) {}

    public static void DrawWindows(IDList idList) {}

    static void BeginWindows(int skinMode, IDList idList, int ownerInstanceID) {}

    public static extern bool usePageScrollbars
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void InternalRepaintEditorWindow();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_SetEnabled(bool enabled);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color global, ref Color background,
                                                                   ref Color content);

    public static extern int depth
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    internal static extern Material blitMaterial
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    internal static extern Material blendMaterial
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void InitializeGUIClipTexture();
}
}
