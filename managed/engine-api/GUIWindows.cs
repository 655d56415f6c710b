using System.Collections;

namespace OrvexEngine
{
// Windows: declared in every GUI event with an ID, a rectangle and a
// callback; the engine hands the input event to at most one of them before
// the scripts' GUI (BeginWindows) and lays them out and paints them back to
// front after it (EndWindows, or DrawWindows from the pass's end).
public sealed partial class GUI
{
    private const int kPointerDown = 0;
    private const int kPointerUp = 1;
    private const int kPointerDrag = 3;
    private const int kRepaint = 7;
    private const int kLayout = 8;
    // The window drag areas keep their drag record under their ID plus this.
    private const int kDragRecordKeyOffset = 100;

    public static Rect ShowWindow(int id, Rect rect, WindowCallback callback, string text)
    {
        return DoShowWindow(id, rect, callback, GUIDisplayContent.ScratchContent(text), Skin.WindowStyle, true);
    }

    public static Rect ShowWindow(int id, Rect rect, WindowCallback callback, Texture image)
    {
        return DoShowWindow(id, rect, callback, GUIDisplayContent.ScratchContent(image), Skin.WindowStyle, true);
    }

    public static Rect ShowWindow(int id, Rect rect, WindowCallback callback, GUIDisplayContent content)
    {
        return DoShowWindow(id, rect, callback, content, Skin.WindowStyle, true);
    }

    public static Rect ShowWindow(int id, Rect rect, WindowCallback callback, string text, GUIStyle style)
    {
        return DoShowWindow(id, rect, callback, GUIDisplayContent.ScratchContent(text), style, true);
    }

    public static Rect ShowWindow(int id, Rect rect, WindowCallback callback, Texture image, GUIStyle style)
    {
        return DoShowWindow(id, rect, callback, GUIDisplayContent.ScratchContent(image), style, true);
    }

    public static Rect ShowWindow(int id, Rect rect, WindowCallback callback, GUIDisplayContent content,
                                  GUIStyle style)
    {
        return DoShowWindow(id, rect, callback, content, style, true);
    }

    // Records the declaration; a window moved by a drag or by the layout
    // keeps that rectangle for this one declaration.
    public static Rect DoShowWindow(int id, Rect rect, WindowCallback callback, GUIDisplayContent title,
                                    GUIStyle style, bool forcedSize)
    {
        GUIUtility.RequireInsideGUIPass();
        WindowTable table = WindowTable.CurrentTable;
        WindowEntry window = (WindowEntry)table.Windows[id];
        if (window == null)
        {
            window = new WindowEntry(id);
            table.Windows[id] = window;
            WindowOrderDirty = true;
        }
        if (!window.moved)
            window.rect = rect;
        window.moved = false;
        window.opacity = 1F;
        window.style = style;
        window.title.Text = title.Text;
        window.title.Image = title.Image;
        window.title.Tooltip = title.Tooltip;
        window.callback = callback;
        window.shown = true;
        window.enabled = Enabled;
        window.drawColor = DrawColor;
        window.backgroundColor = BackgroundDrawColor;
        window.contentColor = ContentDrawColor;
        window.transform = Matrix;
        window.skin = Skin;
        window.forcedSize = forcedSize;
        return window.rect;
    }

    public static void DragWindowArea() { DragWindowArea(new Rect(0F, 0F, 10000F, 10000F)); }

    // Inside a window callback: a press in the area and a drag move the
    // window, keeping its size.
    public static void DragWindowArea(Rect area)
    {
        GUIUtility.RequireInsideGUIPass();
        WindowEntry window = WindowEntry.CurrentWindow;
        if (window == null)
        {
            Debug.WriteError("A window drag area only works inside a window's callback.");
            return;
        }
        int id = GUIUtility.NextControlID(2);
        WindowDragRecord drag =
            (WindowDragRecord)GUIUtility.StateObjectFor(typeof(WindowDragRecord), id + kDragRecordKeyOffset);
        Event current = Event.Current;
        switch (current.TypeForControl(id))
        {
        case kPointerDown:
        {
            Vector2 pointer = current.PointerPosition;
            if (area.ContainsPoint(pointer.x, pointer.y) && GUIUtility.ActiveControlID == 0)
            {
                GUIUtility.ActiveControlID = id;
                current.MarkUsed();
                Vector3 corner = window.transform.TransformPoint(new Vector3(window.rect.X, window.rect.Y, 0F));
                drag.startOffset = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                drag.startRect = window.rect;
            }
            break;
        }
        case kPointerUp:
            if (GUIUtility.ActiveControlID == id)
            {
                GUIUtility.ActiveControlID = 0;
                current.MarkUsed();
            }
            break;
        case kPointerDrag:
            if (GUIUtility.ActiveControlID == id)
            {
                Vector2 absolute = GUIClip.GetAbsoluteMousePosition() - drag.startOffset;
                Vector3 corner = Matrix4x4.Inverse(window.transform).TransformPoint(new Vector3(absolute.x, absolute.y, 0F));
                window.rect = new Rect(corner.x, corner.y, drag.startRect.Width, drag.startRect.Height);
                window.moved = true;
                current.MarkUsed();
            }
            break;
        }
    }

    public static void WindowToFront(int id) { MoveInOrder(id, true); }

    public static void WindowToBack(int id) { MoveInOrder(id, false); }

    // The window's depth goes just outside the current range (which always
    // includes 0); the next press renumbers.
    private static void MoveInOrder(int id, bool toFront)
    {
        GUIUtility.RequireInsideGUIPass();
        WindowEntry window = WindowTable.CurrentTable.Find(id);
        if (window == null)
            return;
        int edge = 0;
        foreach (WindowEntry other in WindowTable.CurrentTable.Windows.Values)
            edge = toFront ? ScalarMath.Minimum(edge, other.depth) : ScalarMath.Maximum(edge, other.depth);
        window.depth = toFront ? edge - 1 : edge + 1;
        WindowOrderDirty = true;
    }

    public static void FocusWindowById(int id)
    {
        GUIUtility.RequireInsideGUIPass();
        FocusedWindowID = id;
    }

    public static void ClearWindowFocus()
    {
        GUIUtility.RequireInsideGUIPass();
        FocusedWindowID = -1;
    }

    // The current table's windows, front first.
    public static ArrayList SortedWindows()
    {
        ArrayList windows = new ArrayList(WindowTable.CurrentTable.Windows.Values);
        windows.Sort();
        return windows;
    }

    // The front window under the pointer, each tested under its own
    // transform (which stays set); null when none.
    public static WindowEntry WindowUnderPointer()
    {
        foreach (WindowEntry window in SortedWindows())
        {
            Matrix = window.transform;
            Vector2 pointer = Event.Current.PointerPosition;
            if (window.rect.ContainsPoint(pointer.x, pointer.y))
                return window;
        }
        return null;
    }

    // Class-table entry 86: gives the event to the window it belongs to.
    // The engine calls it outside any script's pass, so it opens a pass of
    // its own around the work (the callback's controls need one) and closes
    // it again.
    static void BeginWindows(int skinMode, IDList idList, int ownerInstanceID)
    {
        Event current = Event.Current;
        bool wasInside = GUIUtility.InsideGUIPass;
        GUIUtility.InsideGUIPass = true;
        GUIClip.Begin(current, current.FilteredType);
        bool ended = false;
        try
        {
            HandWindowsTheEvent(idList, ownerInstanceID);
            current = Event.Current;
            GUIClip.End(current.FilteredType);
            ended = true;
        }
        finally
        {
            if (!ended)
                GUIClip.EndThroughException();
            GUIUtility.InsideGUIPass = wasInside;
        }
    }

    private static void HandWindowsTheEvent(IDList idList, int ownerInstanceID)
    {
        GUILayoutCache working = GUILayoutUtility.WorkingCache;
        GUILayoutContainer savedTop = working.topLevel;
        Stack savedStack = working.containerStack;
        GUILayoutContainer savedWindows = working.windowContainer;
        Matrix4x4 savedMatrix = Matrix;
        try
        {
            WindowTable.CurrentTable = TableOf(ownerInstanceID);
            int type = Event.Current.FilteredType;
            WindowEntry target = FindTarget(type);
            if (type == kRepaint || target == null)
                return;
            target.RestoreGUIState();
            IDList remembered = GUIUtility.CurrentIDList;
            GUIUtility.SelectControlIDList(idList, target.id, true, type == kLayout, true);
            target.RunCallback();
            GUIUtility.SelectControlIDList(remembered, 0, false, type == kLayout, false);
            GUIUtility.SetDidGUIWindowsEatLastEvent(true);
        }
        finally
        {
            Matrix = savedMatrix;
            working.topLevel = savedTop;
            working.containerStack = savedStack;
            working.windowContainer = savedWindows;
        }
    }

    private static WindowTable TableOf(int ownerInstanceID)
    {
        if (ownerInstanceID == 0)
        {
            if (MainWindowTable == null)
                MainWindowTable = new WindowTable();
            return MainWindowTable;
        }
        if (WindowTable.OwnerTables == null)
            WindowTable.OwnerTables = new Hashtable();
        WindowTable table = (WindowTable)WindowTable.OwnerTables[ownerInstanceID];
        if (table == null)
        {
            table = new WindowTable();
            WindowTable.OwnerTables[ownerInstanceID] = table;
        }
        return table;
    }

    // The window the event of the type goes to. A layout event clears the
    // shown flags; a press focuses the front window under the pointer and
    // brings it to the front.
    private static WindowEntry FindTarget(int type)
    {
        WindowTable table = WindowTable.CurrentTable;
        switch (type)
        {
        case kLayout:
            foreach (WindowEntry window in table.Windows.Values)
                window.shown = false;
            return null;
        case kPointerDown:
        {
            WindowEntry target = null;
            FocusedWindowID = -1;
            foreach (WindowEntry window in SortedWindows())
            {
                Matrix = window.transform;
                Vector2 pointer = Event.Current.PointerPosition;
                if (window.rect.ContainsPoint(pointer.x, pointer.y))
                {
                    FocusedWindowID = window.id;
                    target = (WindowEntry)table.Windows[window.id];
                    target.depth = -1;
                    break;
                }
            }
            if (target != null || WindowOrderDirty)
            {
                ArrayList sorted = SortedWindows();
                for (int i = 0; i < sorted.Count; ++i)
                    ((WindowEntry)sorted[i]).depth = i;
                WindowOrderDirty = false;
            }
            return target;
        }
        case kPointerUp:
        case kPointerDrag:
            if (GUIUtility.ActiveControlID == 0)
                return WindowUnderPointer();
            return (WindowEntry)table.Windows[FocusedWindowID];
        case 9:
        case 10:
        case 15:
            return WindowUnderPointer();
        case kRepaint:
            return null;
        default:
            return (WindowEntry)table.Windows[FocusedWindowID];
        }
    }

    // Class-table entry 87.
    static void EndWindows(IDList idList) { DrawWindows(idList); }

    // The window pass after the scripts' GUI: a repaint paints the windows
    // back to front, each after its background; a layout event lays each
    // declared window out into a new table, so that windows not declared
    // since the last layout event go.
    public static void DrawWindows(IDList idList)
    {
        GUILayoutCache working = GUILayoutUtility.WorkingCache;
        GUILayoutContainer savedTop = working.topLevel;
        Stack savedStack = working.containerStack;
        GUILayoutContainer savedWindows = working.windowContainer;
        ResetState();
        int type = Event.Current.FilteredType;
        if (type == kRepaint)
            PaintWindows(idList);
        else if (type == kLayout)
            LayOutWindows(idList);
        working.topLevel = savedTop;
        working.containerStack = savedStack;
        working.windowContainer = savedWindows;
    }

    private static void PaintWindows(IDList idList)
    {
        IDList remembered = GUIUtility.CurrentIDList;
        ArrayList sorted = SortedWindows();
        for (int i = sorted.Count - 1; i >= 0; --i)
        {
            WindowEntry window = (WindowEntry)sorted[i];
            window.RestoreGUIState();
            Vector2 pointer = Event.Current.PointerPosition;
            bool pointed = window.rect.ContainsPoint(pointer.x, pointer.y);
            if (window.style != GUIStyle.BlankStyle)
                window.style.Draw(window.rect, window.title, pointed, false, window.id == FocusedWindowID, false);
            if (pointed)
                GUIUtility.SetMouseUsed(true);
            GUIUtility.SelectControlIDList(idList, window.id, true, false, true);
            window.RunCallback();
        }
        GUIUtility.SelectControlIDList(remembered, 0, false, false, false);
    }

    private static void LayOutWindows(IDList idList)
    {
        Hashtable declared = new Hashtable();
        IDList remembered = GUIUtility.CurrentIDList;
        foreach (WindowEntry window in WindowTable.CurrentTable.Windows.Values)
        {
            if (!window.shown)
                continue;
            GUILayoutConstraint[] constraints = null;
            if (window.forcedSize)
                constraints = new GUILayoutConstraint[] { GUIAutoLayout.FixedWidth(window.rect.Width),
                                                           GUIAutoLayout.FixedHeight(window.rect.Height) };
            GUILayoutUtility.BeginWindowLayout(window.id, window.style, constraints);
            window.RestoreGUIState();
            GUIUtility.SelectControlIDList(idList, window.id, true, true, true);
            window.RunCallback();
            GUILayoutUtility.LayoutTopLevel();
            declared[window.id] = window;
        }
        GUIUtility.SelectControlIDList(remembered, 0, false, true, false);
        WindowTable.CurrentTable.Windows = declared;
    }
}
}
