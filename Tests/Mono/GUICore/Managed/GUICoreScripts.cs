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

    static Hashtable NamedControls()
    {
        return (Hashtable)typeof(IDList).GetField("NamedControls", Hidden).GetValue(null);
    }

    // A negative focused ID has no name even when one maps to it.
    public static string NamesOfFocusedControls()
    {
        NamedControls()["negative"] = new NamedControl(-5);
        NamedControls()["seven"] = new NamedControl(7);
        SetFocusSilently(-5);
        string negative = "[" + GUIUtility.NameOfFocusedControl() + "]";
        SetFocusSilently(7);
        string seven = GUI.NameOfFocusedControl();
        SetFocusSilently(8);
        string none = "[" + GUIUtility.NameOfFocusedControl() + "]";
        NamedControls().Clear();
        SetFocusSilently(0);
        return negative + " " + seven + " " + none;
    }

    // ---- Cases that reach the GUI bindings.

    static string Outcome(Func<string> action)
    {
        try
        {
            return action();
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    // EndGUI releases the pass also when a step of it throws: an ID list
    // without its native part makes the pass's begin raise.
    public static string EndGUIReleasesAfterAThrow()
    {
        GUIUtility.InsideGUIPass = true;
        Event.Current = Make(7);
        string thrown = Outcome(() =>
        {
            GUIUtility.EndGUI(false, false, new IDList());
            return "none";
        });
        return thrown + " " + GUIUtility.InsideGUIPass + " " + (GUIUtility.CurrentIDList == null) + " " +
               (Event.Current == null);
    }

    public static string ExitWrappedOnceEndsThePass()
    {
        GUIUtility.InsideGUIPass = true;
        GUIUtility.CurrentIDList = new IDList();
        bool ended = GUIUtility.EndGUIFromException(new TargetInvocationException(new GUIExitException()));
        return ended + " " + GUIUtility.InsideGUIPass + " " + (GUIUtility.CurrentIDList == null);
    }

    public class Notified : IFocusNotifiable
    {
        public static StringBuilder journal = new StringBuilder();
        public int id;
        public void OnFocusGained() { journal.Append("gained(" + id + ") "); }
        public void OnFocusLost() { journal.Append("lost(" + id + ") "); }
    }

    // Setting the focus tells the state objects: the old control's first,
    // also when the value does not change.
    public static string FocusNotifications()
    {
        ((Notified)GUIUtility.StateObjectFor(typeof(Notified), 42)).id = 42;
        ((Notified)GUIUtility.StateObjectFor(typeof(Notified), 43)).id = 43;
        SetFocusSilently(42);
        Notified.journal.Length = 0;
        GUIUtility.FocusedControlID = 42;
        GUIUtility.FocusedControlID = 43;
        GUIUtility.FocusedControlID = 0;
        return Notified.journal.ToString().TrimEnd() + " | " + GUIUtility.FocusedControlID;
    }

    static IDList ListOf(params int[] ids)
    {
        IDList list = new IDList();
        ArrayList focusable =
            (ArrayList)typeof(IDList).GetField("FocusableIDs", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(list);
        foreach (int id in ids)
            focusable.Add(id);
        return list;
    }

    // From, forward: the focus after MoveFocus without hand-off.
    public static string MoveFocusAlongTheList()
    {
        GUIUtility.CurrentIDList = ListOf(10, 20, 30);
        StringBuilder seen = new StringBuilder();
        int[][] moves = { new[] { 99, 1 }, new[] { 99, 0 }, new[] { -1, 0 }, new[] { 30, 1 }, new[] { 10, 0 }, new[] { 20, 1 } };
        foreach (int[] move in moves)
        {
            GUIUtility.MoveFocus(move[0], move[1] == 1, false);
            seen.Append(GUIUtility.FocusedControlID).Append(' ');
        }
        GUIUtility.CurrentIDList = ListOf();
        SetFocusSilently(5);
        GUIUtility.MoveFocus(99, true, false);
        seen.Append(GUIUtility.FocusedControlID);
        GUIUtility.CurrentIDList = null;
        SetFocusSilently(0);
        return seen.ToString();
    }

    public static string FocusByName()
    {
        NamedControls()["target"] = new NamedControl(77);
        SetFocusSilently(3);
        // Focusing a control focuses its window too, which needs a pass.
        GUIUtility.InsideGUIPass = true;
        GUI.FocusNamedControl("target");
        GUIUtility.InsideGUIPass = false;
        int focused = GUIUtility.FocusedControlID;
        NamedControls().Clear();
        SetFocusSilently(0);
        return focused.ToString();
    }

    static void SetStyleField(GUIStyle style, string name, object value)
    {
        typeof(GUIStyle).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).SetValue(style, value);
    }

    public static string HeightDependsOnWidth()
    {
        GUIStyle style = new GUIStyle();
        SetStyleField(style, "m_WordWrap", true);
        string wraps = style.HeightDependsOnWidth().ToString();
        SetStyleField(style, "m_FixedHeight", 20F);
        string fixedHeight = style.HeightDependsOnWidth().ToString();
        SetStyleField(style, "m_FixedHeight", 0F);
        SetStyleField(style, "m_ImagePosition", 2);
        return wraps + " " + fixedHeight + " " + style.HeightDependsOnWidth();
    }

    public static string CursorFlashSpeeds()
    {
        GUISettings settings = new GUISettings();
        string asked = settings.CursorFlashSpeed.ToString();
        typeof(GUISettings).GetField("m_CursorFlashSpeed", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(settings, 0F);
        return asked + " " + settings.CursorFlashSpeed;
    }

    // Kept alive for the test, which reads the native record.
    public static GUIStyle kept;

    // Every look's colour change reaches the native record, the eighth's too.
    public static GUIStyle StyleWithEighthLookChanged()
    {
        kept = new GUIStyle();
        GUIStyleLook eighth =
            (GUIStyleLook)typeof(GUIStyle).GetField("m_OnFocused", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(kept);
        eighth.TextColor = new Color(0.25F, 0.5F, 0.75F, 1F);
        kept.Padding.Left = 6;
        return kept;
    }

    static GUIStyle Named(string name)
    {
        GUIStyle style = new GUIStyle();
        style.Name = name;
        return style;
    }

    public static string SkinLookups()
    {
        GUISkin skin = new GUISkin();
        GUIStyle fancy = Named("Fancy");
        GUIStyle button = Named("BUTTON");
        typeof(GUISkin).GetField("m_CustomStyles", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(skin, new[] { fancy, null, button });
        GUIStyle missing = skin.StyleByName("nope");
        return (skin.StyleByName("fancy") == fancy) + " " + (skin.TryStyleByName("FANCY") == fancy) + " " +
               (skin.StyleByName("Button") == button) + " " + (skin.ButtonStyle != button) + " " +
               skin.ButtonStyle.Name + " " + (skin.StyleByName("box") == skin.BoxStyle) + " " +
               (missing == GUISkin.MissingStyle) + " " + missing.StretchHeight + " " + missing.Normal.TextColor;
    }

    static object Field(object owner, string name)
    {
        return owner.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(owner);
    }

    static readonly string[] s_LookFields = { "m_Normal", "m_Hover", "m_Active", "m_Focused",
                                              "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused" };
    static readonly string[] s_OffsetFields = { "m_Border", "m_Padding", "m_Margin", "m_Overflow" };

    // The built-in skin as read from the test data: its twenty styles by
    // their names, each look and offset owned by its style.
    public static string BuiltinSkin()
    {
        GUISkin skin = GUIUtility.BuiltinSkinFor(0);
        if (skin == null)
            return "no skin";
        skin.IndexStyles();
        GUIStyle[] styles = {
            skin.BoxStyle, skin.ButtonStyle, skin.ToggleStyle, skin.LabelStyle, skin.WindowStyle, skin.TextFieldStyle,
            skin.TextAreaStyle, skin.HorizontalSliderStyle, skin.HorizontalSliderThumbStyle, skin.VerticalSliderStyle,
            skin.VerticalSliderThumbStyle, skin.HorizontalScrollbarStyle, skin.HorizontalScrollbarThumbStyle,
            skin.HorizontalScrollbarDecreaseStyle, skin.HorizontalScrollbarIncreaseStyle, skin.VerticalScrollbarStyle,
            skin.VerticalScrollbarThumbStyle, skin.VerticalScrollbarDecreaseStyle, skin.VerticalScrollbarIncreaseStyle,
            skin.ScrollViewStyle,
        };
        StringBuilder seen = new StringBuilder(skin.name).Append(' ');
        bool owned = true;
        foreach (GUIStyle style in styles)
        {
            seen.Append(style.Name).Append(skin.StyleByName(style.Name) == style ? "," : "!,");
            foreach (string look in s_LookFields)
                owned &= Field(Field(style, look), "m_Owner") == style;
            foreach (string offset in s_OffsetFields)
                owned &= Field(Field(style, offset), "m_SourceStyle") == style;
        }
        GUIStyle heading = skin.StyleByName("HEADING");
        seen.Append(' ').Append(owned).Append(' ').Append(heading.FixedHeight).Append(' ').Append(skin.ButtonStyle.FixedHeight);
        seen.Append(' ').Append(skin.ButtonStyle.Padding.Left).Append(' ').Append(ReferenceEquals(skin, GUIUtility.BuiltinSkinFor(0)));
        return seen.ToString();
    }

    // The built-in button style, then its normal look's text colour and
    // padding changed.
    public static GUIStyle BuiltinButton() { return GUIUtility.BuiltinSkinFor(0).ButtonStyle; }

    public static void ChangeBuiltinButton()
    {
        GUIStyle button = BuiltinButton();
        button.Normal.TextColor = new Color(0F, 1F, 0F, 1F);
        button.Padding.Top = 9;
    }

    public static string TooltipAfterReset()
    {
        GUI.Tooltip = "tip";
        GUI.ResetState();
        return GUI.Tooltip + " [" + GUI.CurrentTooltip + "] [" + GUI.AssignedTooltip + "] " + GUI.PassTooltip + " " +
               GUI.Enabled;
    }
}

// A script whose OnGUI journals what the pass frame set up, by mode.
public class PassProbe : MonoBehaviour
{
    public static string mode = "";
    public static StringBuilder journal = new StringBuilder();

    public static string Take()
    {
        string taken = journal.ToString().TrimEnd();
        journal.Length = 0;
        return taken;
    }

    static string Row(Matrix4x4 m)
    {
        return string.Format("{0:F2} {1:F2} {2:F2} {3:F2} {4:F2} {5:F2}", m.m00, m.m01, m.m03, m.m10, m.m11, m.m13);
    }

    void OnGUI()
    {
        Event current = Event.Current;
        journal.Append(current.RawType).Append(':').Append(GUIUtility.InsideGUIPass).Append(':')
            .Append(GUIUtility.ScriptInstanceID == GetInstanceID()).Append(' ');
        if (mode == "abort")
            GUIUtility.AbortGUIPass();
        if (mode == "pivot" && current.RawType == 7)
        {
            GUIUtility.RotateAboutPivot(90F, new Vector2(10F, 20F));
            journal.Append("rotate ").Append(Row(GUI.Matrix)).Append(' ');
            GUI.Matrix = Matrix4x4.Identity;
            GUIUtility.ScaleAboutPivot(new Vector2(2F, 3F), new Vector2(10F, 20F));
            journal.Append("scale ").Append(Row(GUI.Matrix)).Append(' ');
            GUI.Matrix = Matrix4x4.Identity;
        }
        if (mode == "skin")
        {
            GUI.Skin = null;
            journal.Append("skin ").Append(GUI.Skin != null ? GUI.Skin.name : "null").Append(' ');
        }
        if (mode == "box")
        {
            GUIDisplayContent content = new GUIDisplayContent("box");
            content.Tooltip = "box tip";
            int before = GUIUtility.NextControlID(1);
            GUI.DrawBox(new Rect(0F, 0F, 4000F, 4000F), content, GUI.Skin != null ? GUI.Skin.BoxStyle : GUIStyle.BlankStyle);
            int after = GUIUtility.NextControlID(1);
            journal.Append("ids ").Append(after - before).Append(" tip [").Append(GUI.CurrentTooltip).Append("] ");
        }
    }

    public static string State()
    {
        return GUIUtility.InsideGUIPass + " " + (GUIUtility.CurrentIDList == null) + " " + (Event.Current == null);
    }

    public static void SetMode(string value) { mode = value; }
}

// Fifty boxes of the blank style, for the box benchmark.
public class BoxesProbe : MonoBehaviour
{
    static readonly GUIDisplayContent content = new GUIDisplayContent("box");

    void OnGUI()
    {
        GUIStyle style = GUIStyle.BlankStyle;
        for (int i = 0; i < 50; ++i)
            GUI.DrawBox(new Rect(10F, 4F * i, 120F, 20F), content, style);
    }
}
