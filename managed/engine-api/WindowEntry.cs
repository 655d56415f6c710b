using System;

namespace OrvexEngine
{
// A window of the GUI, as last declared: its look, its callback, its
// rectangle and depth (smaller is more to the front), and the GUI state it
// was declared in.
public sealed class WindowEntry : IComparable
{
    public GUIStyle style;
    // The window's own copy of the title.
    public GUIDisplayContent title;
    public WindowCallback callback;
    public GUISkin skin;
    public Rect rect;
    public int depth;
    public float opacity;
    public int id;
    // Declared since the last layout event.
    public bool shown;
    // The rectangle was set by a drag or by the layout since the last
    // declaration.
    public bool moved;
    // The window's layout gets its rectangle's width and height.
    public bool forcedSize;
    public Color drawColor, backgroundColor, contentColor;
    public Matrix4x4 transform;
    // Control-ID hint of the window.
    public int hint;
    public bool enabled;

    // The window whose callback is running; null outside callbacks.
    public static WindowEntry CurrentWindow;

    // A new window goes behind the windows already in the current table.
    public WindowEntry(int id)
    {
        title = new GUIDisplayContent();
        this.id = id;
        hint = ("window" + id.ToString()).GetHashCode();
        depth = WindowTable.CurrentTable.Windows.Count;
    }

    public int ID
    {
        get { return id; }
    }

    public int CompareTo(object other) { return depth - ((WindowEntry)other).depth; }

    public void RestoreGUIState()
    {
        GUI.DrawColor = drawColor;
        GUI.BackgroundDrawColor = backgroundColor;
        GUI.ContentDrawColor = contentColor;
        GUI.Matrix = transform;
        GUI.Skin = skin;
        GUI.Enabled = enabled;
    }

    // Runs the callback in the window's coordinates; the clip, the focus
    // marking and CurrentWindow are restored also when it throws.
    public void RunCallback()
    {
        GUIUtility.NextControlID(hint, 2);
        CurrentWindow = this;
        GUI.PushClip(rect);
        GUIStyle.MarkKeyboardFocus = GUI.FocusedWindowID == id;
        try
        {
            callback(id);
        }
        finally
        {
            GUIStyle.MarkKeyboardFocus = true;
            Event current = Event.Current;
            GUIClip.Pop(current, current.FilteredType);
            CurrentWindow = null;
        }
    }
}
}
