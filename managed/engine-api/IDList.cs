using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The control IDs of one script (or window): the native list hands every
// control the same ID in every pass, keyed by the control's hint and order.
// The engine makes one per script and hands it to each pass.
[StructLayout(LayoutKind.Sequential)]
public sealed class IDList
{
    private IntPtr m_Ptr;
    // The keyboard-focusable controls of the current key event, in creation
    // order.
    internal ArrayList FocusableIDs;

    // State objects of controls by control ID.
    internal static Hashtable StateObjects;
    // Named controls by name.
    internal static Hashtable NamedControls;
    // The name the next control that takes an ID gets; null for none.
    internal static string PendingControlName;

    static IDList()
    {
        StateObjects = new Hashtable();
        NamedControls = new Hashtable();
        PendingControlName = null;
    }

    public IDList() { FocusableIDs = new ArrayList(); }

    public int NextID(int hint, int focus) { return NextID(hint, focus, GUIUtility.NoRect); }

    public int NextID(int hint, int focus, Rect rect)
    {
        Event current = Event.Current;
        if (current.FilteredType == 12)
            return -1;
        int id = CalculateNextFromHintList(m_Ptr, hint);
        if (PendingControlName != null)
        {
            NamedControls[PendingControlName] = new NamedControl(id);
            PendingControlName = null;
        }
        if (current.RawType == 4 && current.FilteredType != 8 && GUI.Enabled && GUIUtility.AcceptsKeyboardFocus(focus))
        {
            FocusableIDs.Add(id);
            GUIUtility.AdvanceTabSearch(id);
        }
        if (rect != GUIUtility.NoRect)
        {
            if (id == GUIUtility.FocusedControlID)
                GUIUtility.FocusedScrollState = GUI.CurrentScrollView;
            // A control keeps its rectangle from pass to pass: the entry is
            // written (a new box) only when the rectangle moved.
            object key = BoxedControlID(id);
            object known = GUIUtility.ControlRects[key];
            if (!(known is Rect) || (Rect)known != rect)
                GUIUtility.ControlRects[key] = rect;
        }
        return id;
    }

    // Control IDs count up from 1 for the life of the process. The tables
    // keyed by them look up every control in every pass: the small IDs keep
    // one box each instead of a new one per lookup.
    private const int BoxedIDLimit = 1 << 14;
    private static object[] s_BoxedIDs = new object[64];

    internal static object BoxedControlID(int id)
    {
        if (id < 0 || id >= BoxedIDLimit)
            return id;
        if (id >= s_BoxedIDs.Length)
            Array.Resize(ref s_BoxedIDs, Math.Min(BoxedIDLimit, Math.Max(id + 1, s_BoxedIDs.Length * 2)));
        object boxed = s_BoxedIDs[id];
        if (boxed == null)
        {
            boxed = id;
            s_BoxedIDs[id] = boxed;
        }
        return boxed;
    }

    // Starts a pass: IDs are handed out from the start of the list again.
    public void BeginPass(bool clearFocusable)
    {
        if (FocusableIDs == null)
            Debug.WriteError("The GUI ID list has no list of focusable controls.");
        ResetIdx(m_Ptr);
        if (clearFocusable && FocusableIDs != null)
            FocusableIDs.Clear();
    }

    // The state object of the control, made anew when there is none of
    // exactly that type.
    public static object StateObjectFor(Type type, int controlID)
    {
        object key = BoxedControlID(controlID);
        object state = StateObjects[key];
        if (state != null && state.GetType() == type)
            return state;
        state = Activator.CreateInstance(type);
        StateObjects[key] = state;
        return state;
    }

    // The state object of the control when it is a type; else null.
    public static object ExistingStateObjectFor(Type type, int controlID)
    {
        object state = StateObjects[BoxedControlID(controlID)];
        return type.IsInstanceOfType(state) ? state : null;
    }

    public void SkipToControlID(int id) { Internal_SkipToControlID(m_Ptr, id); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void ResetIdx(IntPtr list);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int CalculateNextFromHintList(IntPtr list, int hint);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_SkipToControlID(IntPtr list, int id);
}
}
