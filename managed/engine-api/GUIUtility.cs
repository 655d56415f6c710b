using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The frame of every GUI pass (the engine calls SetBeginGUIArguments,
// BeginGUI, the script's OnGUI, then EndGUI or EndGUIFromException by name),
// control IDs, the control that owns the pointer, keyboard focus with Tab
// navigation and named controls, and conversions between GUI and screen
// points.
public sealed class GUIUtility
{
    // Where the Tab search stands during a key-down pass.
    public enum TabSearchState
    {
        NotStarted = 0,
        Searching = 1,
        PassedFocused = 2,
        FoundNext = 3,
    }

    // The rectangle that stands for no position.
    public static Rect NoRect = new Rect(0F, 0F, 1F, 1F);
    // The scroll view around the focused control when it last took an ID.
    public static ScrollViewRecord FocusedScrollState;
    // The last rectangle of every control that took an ID with one.
    public static Hashtable ControlRects = new Hashtable();
    public static TabSearchState TabSearch;
    public static int TabFirstID;
    public static int TabPreviousID;
    public static int TabNextID;
    public static int TabLastID;
    public static IDList CurrentIDList;
    // The control that owns the pointer; 0 for none.
    public static int ActiveControlID;
    private static int s_FocusedControlID;
    public static int ActiveSkinMode;
    public static int ScriptInstanceID;
    public static IDList PassIDList;
    public static bool UsesAutoLayout;
    public static bool InsideGUIPass;
    public static Vector2 ScreenOffset;

    // The control with keyboard focus; 0 for none. Setting it tells the state
    // objects of the old and the new control (also when they are the same).
    public static int FocusedControlID
    {
        get { return s_FocusedControlID; }
        set
        {
            IFocusNotifiable old = ExistingStateObjectFor(typeof(IFocusNotifiable), s_FocusedControlID) as IFocusNotifiable;
            if (old != null)
                old.OnFocusLost();
            s_FocusedControlID = value;
            SetKeyboardScriptInstanceID(ScriptInstanceID);
            IFocusNotifiable gained = ExistingStateObjectFor(typeof(IFocusNotifiable), value) as IFocusNotifiable;
            if (gained != null)
                gained.OnFocusGained();
        }
    }

    // The engine's reads and writes of the focus, without notifications.
    static int Internal_GetKeyboardControl() { return s_FocusedControlID; }

    static void Internal_SetKeyboardControl(int value) { s_FocusedControlID = value; }

    public static void SetBeginGUIArguments(Event evt, int skinMode, int instanceID, bool useLayout, IDList idList)
    {
        ActiveSkinMode = skinMode;
        ScriptInstanceID = instanceID;
        Event.Current = evt;
        PassIDList = idList;
        UsesAutoLayout = useLayout;
    }

    public static void BeginGUI()
    {
        InsideGUIPass = true;
        IDList idList = PassIDList;
        GUI.Skin = null;
        GUI.PassTooltip = "";
        GUI.ResetState();
        // A pass that ended by an exception leaves its open scroll views.
        GUI.ScrollViewStack.Clear();
        Event current = Event.Current;
        GUIClip.Begin(current, current.FilteredType);
        SelectControlIDList(idList, ScriptInstanceID, false, current.FilteredType == 8, true);
        if (UsesAutoLayout)
            GUILayoutUtility.BeginScriptLayout(ScriptInstanceID);
        GUI.ValueChanged = false;
    }

    public static void EndGUI(bool layout, bool windows, IDList idList)
    {
        CurrentIDList = idList;
        try
        {
            if (layout && Event.Current.FilteredType == 8)
                GUILayoutUtility.RunLayout();
            if (windows)
                GUI.DrawWindows(GetInGameWindowsIDList() as IDList);
            SelectControlIDList(idList, ScriptInstanceID, false, false, true);
            GUIClip.End(Event.Current.FilteredType);
        }
        finally
        {
            Event.Current = null;
            Internal_ExitGUI();
            InsideGUIPass = false;
            CurrentIDList = null;
        }
    }

    // True when the exception ends the pass on purpose (the exit exception,
    // also wrapped once by the runtime); the pass is then closed.
    public static bool EndGUIFromException(Exception exception)
    {
        if (exception == null)
            return false;
        if (!(exception is GUIExitException) && !(exception.InnerException is GUIExitException))
            return false;
        try
        {
            GUIClip.EndThroughException();
        }
        finally
        {
            Internal_ExitGUI();
            InsideGUIPass = false;
            CurrentIDList = null;
        }
        return true;
    }

    // Ends the running pass at once.
    public static void AbortGUIPass() { throw new GUIExitException(); }

    public static void RequireInsideGUIPass()
    {
        if (!InsideGUIPass)
            throw new ArgumentException("GUI functions can only be called from inside OnGUI.");
    }

    public static void SelectControlIDList(IDList idList, int instanceID, bool isWindow, bool isLayoutEvent,
                                           bool beginList)
    {
        CurrentIDList = idList;
        GUILayoutUtility.SelectCache(instanceID, isWindow);
        if (beginList && idList != null)
            idList.BeginPass(isLayoutEvent);
    }

    public static int NextControlID(int focus) { return CurrentIDList.NextID(0, focus, NoRect); }

    public static int NextControlID(int hint, int focus) { return CurrentIDList.NextID(hint, focus, NoRect); }

    public static int NextControlID(GUIDisplayContent content, int focus)
    {
        return CurrentIDList.NextID(content.HintCode, focus, NoRect);
    }

    public static int NextControlID(int focus, Rect rect) { return CurrentIDList.NextID(0, focus, rect); }

    public static int NextControlID(int hint, int focus, Rect rect) { return CurrentIDList.NextID(hint, focus, rect); }

    public static int NextControlID(GUIDisplayContent content, int focus, Rect rect)
    {
        return CurrentIDList.NextID(content.HintCode, focus, rect);
    }

    public static object StateObjectFor(Type type, int controlID) { return IDList.StateObjectFor(type, controlID); }

    public static object ExistingStateObjectFor(Type type, int controlID)
    {
        return IDList.ExistingStateObjectFor(type, controlID);
    }

    public static void SkipToControlID(int id) { CurrentIDList.SkipToControlID(id); }

    public static bool HasActiveControl() { return ActiveControlID != 0; }

    public static int CurrentScriptInstanceID() { return ScriptInstanceID; }

    public static GUISkin CurrentBuiltinSkin() { return BuiltinSkinFor(ActiveSkinMode); }

    public static GUISkin BuiltinSkinFor(int mode) { return Internal_LoadSkin(mode, typeof(GUISkin)) as GUISkin; }

    public static void BeginTabControlSearch()
    {
        TabLastID = 0;
        TabNextID = 0;
        TabPreviousID = 0;
        TabFirstID = 0;
        TabSearch = TabSearchState.Searching;
    }

    // One focusable control met during the Tab search.
    internal static void AdvanceTabSearch(int id)
    {
        switch (TabSearch)
        {
        case TabSearchState.Searching:
            if (TabFirstID == 0)
                TabFirstID = id;
            if (id != s_FocusedControlID)
                TabPreviousID = id;
            else
                TabSearch = TabSearchState.PassedFocused;
            break;
        case TabSearchState.PassedFocused:
            TabNextID = id;
            TabSearch = TabSearchState.FoundNext;
            break;
        case TabSearchState.FoundNext:
            TabLastID = id;
            break;
        }
    }

    // After a Tab press no script used: +1 moves the focus forward, -1 back.
    public static void EndTabControlSearch(int direction)
    {
        if (TabSearch == TabSearchState.NotStarted)
        {
            Debug.WriteError("The Tab search ended (direction " + direction + ") before it began.");
            return;
        }
        if (direction == 1)
        {
            if (TabSearch == TabSearchState.Searching || TabSearch == TabSearchState.PassedFocused)
                s_FocusedControlID = TabFirstID;
            else if (TabSearch == TabSearchState.FoundNext)
                s_FocusedControlID = TabNextID;
            else
                Debug.Write("The Tab search ended in state " + TabSearch + ".");
        }
        else if (direction == -1)
        {
            if (TabSearch == TabSearchState.Searching)
                s_FocusedControlID = TabLastID;
            else if (TabSearch == TabSearchState.PassedFocused || TabSearch == TabSearchState.FoundNext)
                s_FocusedControlID = TabPreviousID != 0 ? TabPreviousID : TabLastID;
            else
                Debug.Write("The Tab search ended in state " + TabSearch + ".");
        }
    }

    // Moves the focus along the focusable controls of the current key event
    // on a Tab press.
    public static void HandleTabKey()
    {
        Event current = Event.Current;
        if (current.FilteredType != 4 || current.KeyCode != KeyCode.Tab)
            return;
        if (CurrentIDList.FocusableIDs.IndexOf(s_FocusedControlID) >= 0)
            MoveFocus(s_FocusedControlID, !current.ShiftHeld, false);
    }

    // Focuses the next (or previous) focusable control after fromID; past
    // either end the focus wraps round, or with handOffAtEnds passes to the
    // next script or window.
    public static void MoveFocus(int fromID, bool forward, bool handOffAtEnds)
    {
        ArrayList ids = CurrentIDList.FocusableIDs;
        int count = ids.Count;
        int index = fromID == -1 ? -1 : IndexOf(ids, fromID);
        if (index == -1)
            index = forward ? -1 : count;
        int next = forward ? index + 1 : index - 1;
        if (next >= count)
        {
            if (handOffAtEnds)
                SetKeyboardDirection(1);
            else if (count > 0)
                FocusedControlID = (int)ids[0];
        }
        else if (next < 0)
        {
            if (handOffAtEnds)
                SetKeyboardDirection(-1);
            else if (count > 0)
                FocusedControlID = (int)ids[count - 1];
        }
        else
            FocusedControlID = (int)ids[next];
    }

    private static int IndexOf(ArrayList ids, int id)
    {
        for (int i = 0; i < ids.Count; ++i)
        {
            if ((int)ids[i] == id)
                return i;
        }
        return -1;
    }

    // MoveFocus handing off at the ends, then the scroll view around the new
    // control scrolls it into view.
    public static void MoveFocusWithScroll(bool forward)
    {
        int before = s_FocusedControlID;
        MoveFocus(before, forward, true);
        int now = s_FocusedControlID;
        if (now == before)
            return;
        object rect = ControlRects[now];
        if (rect != null && FocusedScrollState != null)
            FocusedScrollState.ScrollTo((Rect)rect);
    }

    // Focus kinds: 1 (and any kind not listed) takes part in Tab navigation,
    // 0 (platform default) and 2 (passive) never do.
    public static bool AcceptsKeyboardFocus(int focus) { return focus != 0 && focus != 2; }

    public static void NameNextControl(string name) { IDList.PendingControlName = name; }

    public static void FocusNamedControl(string name)
    {
        NamedControl control = IDList.NamedControls[name] as NamedControl;
        if (control != null && control.ControlID != s_FocusedControlID)
            control.Focus();
    }

    // The name of the focused control; empty when it has none.
    public static string NameOfFocusedControl()
    {
        if (s_FocusedControlID < 0)
            return "";
        foreach (DictionaryEntry entry in IDList.NamedControls)
        {
            if (((NamedControl)entry.Value).ControlID == s_FocusedControlID)
                return (string)entry.Key;
        }
        return "";
    }

    public static void ForgetControlRects()
    {
        ControlRects.Clear();
        FocusedScrollState = null;
    }

    public static Vector2 GuiPointToScreen(Vector2 point) { return GUIClip.Unclip(point) + ScreenOffset; }

    public static Vector2 ScreenPointToGui(Vector2 point) { return GUIClip.Clip(point) - ScreenOffset; }

    // Rotates the GUI by angle degrees about the pivot (a point of the
    // current clip).
    public static void RotateAboutPivot(float angle, Vector2 pivot)
    {
        Matrix4x4 matrix = GUI.Matrix;
        GUI.Matrix = Matrix4x4.Identity;
        Vector2 unclipped = GUIClip.Unclip(pivot);
        Vector3 point = new Vector3(unclipped.x, unclipped.y, 0F);
        Matrix4x4 about = Matrix4x4.TRS(point, Quaternion.AngleAxis(angle, new Vector3(0F, 0F, 1F)), One) *
                          Matrix4x4.TRS(-point, Quaternion.Identity, One);
        GUI.Matrix = about * matrix;
    }

    // Scales the GUI about the pivot, which is taken under the current matrix.
    public static void ScaleAboutPivot(Vector2 scale, Vector2 pivot)
    {
        Matrix4x4 matrix = GUI.Matrix;
        Vector2 unclipped = GUIClip.Unclip(pivot);
        Vector3 point = new Vector3(unclipped.x, unclipped.y, 0F);
        Matrix4x4 about = Matrix4x4.TRS(point, Quaternion.Identity, new Vector3(scale.x, scale.y, 1F)) *
                          Matrix4x4.TRS(-point, Quaternion.Identity, One);
        GUI.Matrix = about * matrix;
    }

    private static Vector3 One
    {
        get { return new Vector3(1F, 1F, 1F); }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void UpdateUndoName();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ExitGUI();

    // Whether a GUI text field takes the keyboard's text this frame.
    public static extern bool textFieldInput
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetKeyboardScriptInstanceID(int instanceID);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern bool CurrentScriptHasKeyboardFocus();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int GetKeyboardDirection();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetKeyboardDirection(int direction);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetHasKeyboardControl(bool hasControl);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetMouseUsed(bool used);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetMouseUsed();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern object GetInGameWindowsIDList();

    // The platform's clipboard text.
    public static extern string systemCopyBuffer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The built-in skin for a skin mode; the native side reads only the mode.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern object Internal_LoadSkin(int index, Type type);
}
}
