using System;
using System.Collections;
using System.Reflection;
using System.Text;
using OrvexEngine;

// Cases of the engine assembly's GUI core; each returns its observations as
// one text for the test to compare.
public static class GuiCoreCases
{
    static readonly BindingFlags Hidden = BindingFlags.NonPublic | BindingFlags.Static;

    static Event Make(int type)
    {
        Event evt = new Event();
        evt.RawType = type;
        return evt;
    }

    static Event MakeKey(int type, KeyCode key, char character, int modifiers)
    {
        Event evt = Make(type);
        evt.KeyCode = key;
        evt.Character = character;
        evt.Modifiers = modifiers;
        return evt;
    }

    static Event MakePointer(int type, float x, float y, int modifiers)
    {
        Event evt = Make(type);
        evt.Modifiers = modifiers;
        typeof(Event).GetField("m_MousePosition", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(evt, new Vector2(x, y));
        return evt;
    }

    // The focus written as the engine writes it, without notifications.
    static void SetFocusSilently(int id)
    {
        typeof(GUIUtility).GetMethod("Internal_SetKeyboardControl", Hidden).Invoke(null, new object[] { id });
    }

    // With the GUI disabled a key-down reads as ignore for everyone (also
    // for the active control) while a repaint still reads as a repaint; an
    // event that is not current reads as stored.
    public static string FilteringWithTheGUIDisabled()
    {
        bool enabled = GUI.ControlsEnabled;
        GUI.ControlsEnabled = false;
        Event key = Make(4);
        Event repaint = Make(7);
        Event used = Make(12);
        StringBuilder seen = new StringBuilder();
        Event.Current = key;
        GUIUtility.ActiveControlID = 0;
        seen.Append(key.FilteredType).Append(' ').Append(key.TypeForControl(3));
        GUIUtility.ActiveControlID = 5;
        seen.Append(' ').Append(key.TypeForControl(5)).Append(' ').Append(repaint.FilteredType);
        Event.Current = repaint;
        seen.Append(' ').Append(repaint.FilteredType).Append(' ').Append(repaint.TypeForControl(5));
        seen.Append(' ').Append(key.FilteredType);
        Event.Current = used;
        GUIUtility.ActiveControlID = 0;
        seen.Append(' ').Append(used.FilteredType);
        Event.Current = null;
        GUI.ControlsEnabled = enabled;
        return seen.ToString();
    }

    static string Describe(string description)
    {
        try
        {
            Event evt = Event.FromKeyDescription(description);
            return evt.RawType + "/" + evt.Modifiers + "/" + (int)evt.KeyCode + "/" + (int)evt.Character;
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    public static string KeyDescriptions()
    {
        string[] descriptions = { "#a", "a", "A", "^%f5", "&[enter]", "Space", "#home", "leftArrow", "%Alpha3", "nosuchkey" };
        StringBuilder seen = new StringBuilder();
        foreach (string description in descriptions)
            seen.Append(description).Append('=').Append(Describe(description)).Append(' ');
        return seen.ToString().TrimEnd();
    }

    // Equality and hash codes of events that are not current (read as
    // stored).
    public static string EqualityAndHashCodes()
    {
        Event keyA = MakeKey(4, KeyCode.A, 'a', 0);
        Event keyAOther = MakeKey(4, KeyCode.A, 'b', 0);
        Event keyAShift = MakeKey(4, KeyCode.A, 'A', 1);
        Event keyUp = MakeKey(5, KeyCode.A, 'a', 0);
        Event pointer = MakePointer(0, 3F, 4F, 2);
        Event pointerSame = MakePointer(0, 3F, 4F, 2);
        Event pointerMoved = MakePointer(0, 3F, 5F, 2);
        Event repaint = Make(7);
        Event repaintOther = Make(7);
        StringBuilder seen = new StringBuilder();
        seen.Append(keyA.Equals(keyAOther)).Append(' ').Append(keyA.Equals(keyAShift)).Append(' ');
        seen.Append(keyA.Equals(keyUp)).Append(' ').Append(keyA.Equals(null)).Append(' ');
        seen.Append(keyA.Equals("a")).Append(' ').Append(pointer.Equals(pointerSame)).Append(' ');
        seen.Append(pointer.Equals(pointerMoved)).Append(' ').Append(repaint.Equals(repaintOther)).Append(' ');
        seen.Append(repaint.Equals(repaint)).Append(' ');
        seen.Append(keyAShift.GetHashCode() == (97 * 37 | 1)).Append(' ');
        seen.Append(pointer.GetHashCode() == (new Vector2(3F, 4F).GetHashCode() * 37 | 2)).Append(' ');
        seen.Append(repaint.GetHashCode() == 37);
        return seen.ToString();
    }

    static string EndsPass(Exception exception)
    {
        try
        {
            return GUIUtility.EndGUIFromException(exception).ToString();
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    // Refusals leave the pass as it is.
    public static string EndFromExceptionRefusals()
    {
        GUIUtility.InsideGUIPass = true;
        IDList list = new IDList();
        GUIUtility.CurrentIDList = list;
        Exception twice = new TargetInvocationException(new TargetInvocationException(new GUIExitException()));
        string seen = EndsPass(null) + " " + EndsPass(new InvalidOperationException()) + " " + EndsPass(twice) + " " +
                      GUIUtility.InsideGUIPass + " " + (GUIUtility.CurrentIDList == list) + " " +
                      new GUIExitException().HResult.ToString("x8");
        GUIUtility.InsideGUIPass = false;
        GUIUtility.CurrentIDList = null;
        return seen;
    }

    static string OutsideThePass(Action action)
    {
        try
        {
            action();
            return "ran";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    public static string RequiresAPass()
    {
        GUIUtility.InsideGUIPass = false;
        return OutsideThePass(GUIUtility.RequireInsideGUIPass) + " " + OutsideThePass(() => GUI.Skin.ToString()) +
               " " + OutsideThePass(() => GUI.ShowBox(new Rect(0F, 0F, 1F, 1F), "box"));
    }

    // The end of a Tab search: focus before, search state, first, previous,
    // next, last, direction.
    public static string EndTabSearch(int focused, int state, int first, int previous, int next, int last, int direction)
    {
        SetFocusSilently(focused);
        GUIUtility.TabSearch = (GUIUtility.TabSearchState)state;
        GUIUtility.TabFirstID = first;
        GUIUtility.TabPreviousID = previous;
        GUIUtility.TabNextID = next;
        GUIUtility.TabLastID = last;
        GUIUtility.EndTabControlSearch(direction);
        return GUIUtility.FocusedControlID.ToString();
    }

    public static string BeginTabSearchResets()
    {
        GUIUtility.TabFirstID = 1;
        GUIUtility.TabPreviousID = 2;
        GUIUtility.TabNextID = 3;
        GUIUtility.TabLastID = 4;
        GUIUtility.TabSearch = GUIUtility.TabSearchState.FoundNext;
        GUIUtility.BeginTabControlSearch();
        return (int)GUIUtility.TabSearch + " " + GUIUtility.TabFirstID + GUIUtility.TabPreviousID +
               GUIUtility.TabNextID + GUIUtility.TabLastID;
    }

    // In a used event every form of ID request answers -1 and records
    // nothing: no rectangle, no focusable control, the pending name kept.
    public static string UsedEventTakesNoIDs()
    {
        bool enabled = GUI.ControlsEnabled;
        GUI.ControlsEnabled = false;
        Event used = Make(12);
        used.RawType = 12;
        Event.Current = used;
        IDList list = new IDList();
        GUIUtility.CurrentIDList = list;
        GUIUtility.NameNextControl("pending");
        Rect rect = new Rect(1F, 2F, 3F, 4F);
        GUIDisplayContent content = new GUIDisplayContent("content");
        int[] ids = {
            GUIUtility.NextControlID(1),
            GUIUtility.NextControlID(7, 1),
            GUIUtility.NextControlID(content, 1),
            GUIUtility.NextControlID(1, rect),
            GUIUtility.NextControlID(7, 1, rect),
            GUIUtility.NextControlID(content, 1, rect),
        };
        string pending = (string)typeof(IDList).GetField("PendingControlName", Hidden).GetValue(null);
        ArrayList focusable =
            (ArrayList)typeof(IDList).GetField("FocusableIDs", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(list);
        string seen = string.Join(",", Array.ConvertAll(ids, id => id.ToString())) + " " + GUIUtility.ControlRects.Count +
                      " " + focusable.Count + " " + pending;
        GUIUtility.NameNextControl(null);
        GUIUtility.CurrentIDList = null;
        Event.Current = null;
        GUI.ControlsEnabled = enabled;
        return seen;
    }

    public static string FocusKinds()
    {
        StringBuilder seen = new StringBuilder();
        for (int focus = -1; focus <= 3; ++focus)
            seen.Append(GUIUtility.AcceptsKeyboardFocus(focus) ? '1' : '0');
        return seen.ToString();
    }

    public static string ScratchAndHints()
    {
        GUIDisplayContent first = GUIDisplayContent.ScratchContent("first");
        GUIDisplayContent second = GUIDisplayContent.ScratchContent("second");
        GUIDisplayContent[] many = GUIDisplayContent.ScratchContent(new[] { "x", "y" });
        return ReferenceEquals(first, second) + " " + second.Text + " " + new GUIDisplayContent("").HintCode + " " +
               new GUIDisplayContent((string)null).HintCode + " " +
               (new GUIDisplayContent("ab").HintCode == 37 * "ab".GetHashCode()) + " " + many.Length + " " +
               ReferenceEquals(many[0], many[1]) + " " + many[1].Text + " [" + GUIDisplayContent.EmptyContent.Text + "] [" +
               new GUIDisplayContent().Tooltip + "]";
    }

    public static string TooltipFields()
    {
        GUI.Tooltip = "tip";
        return GUI.PassTooltip + " " + GUI.AssignedTooltip + " " + GUI.CurrentTooltip + " " + GUI.Tooltip;
    }

    public static string HintsDiffer()
    {
        int[] hints = { GUI.BoxHint,       GUI.ButtonHint, GUI.RepeatButtonHint, GUI.ToggleHint,
                        GUI.ButtonGridHint, GUI.SliderHint, GUI.GroupHint,        GUI.ScrollViewHint };
        Hashtable distinct = new Hashtable();
        foreach (int hint in hints)
            distinct[hint] = true;
        return distinct.Count + " " + (hints[0] == "box".GetHashCode());
    }

    public static string InitialState()
    {
        return GUI.ScrollStepSize + " " + GUI.ActiveTextFieldID + " " + GUI.FocusedWindowID + " " + GUI.DrawColor + " " +
               GUI.ValueChanged + " " + GUI.ControlsEnabled + " " + GUIUtility.NoRect + " " + GUIStyle.MarkKeyboardFocus +
               " " + (GUI.CurrentScrollView == null) + " " + (WindowEntry.CurrentWindow == null);
    }
}
