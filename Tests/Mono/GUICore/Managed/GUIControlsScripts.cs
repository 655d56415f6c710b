using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

// Fixed sizes are set from the skin's data only; the cases set them on
// styles of their own.
public static class FixedSizes
{
    public static void Set(GUIStyle style, string field, float size)
    {
        typeof(GUIStyle).GetField(field, BindingFlags.NonPublic | BindingFlags.Instance).SetValue(style, size);
        style.ApplyToCache();
    }
}

// The controls under test, driven through the engine's GUI dispatch: each
// scenario runs one control (or a few) in OnGUI and journals, for every event
// but layout, the event's type as it came in and what the control answered.
public class ControlProbe : MonoBehaviour
{
    public static string scenario = "";
    public static StringBuilder journal = new StringBuilder();
    static bool toggled;
    static int selected;
    static float value;
    static Vector2 scroll;
    static GUIStyle trough, thumb, narrowThumb, decrease, increase, gridStyle;

    public static void SetScenario(string name, float start)
    {
        scenario = name;
        toggled = false;
        selected = 0;
        value = start;
        scroll = new Vector2(0F, 0F);
        journal.Length = 0;
        GUIUtility.ActiveControlID = 0;
        GUI.ScrollControlID = 0;
    }

    public static string Take()
    {
        string taken = journal.ToString().TrimEnd();
        journal.Length = 0;
        return taken;
    }

    // The GUI's clock stands at the given milliseconds after a fixed start.
    public static void SetClock(int milliseconds)
    {
        DateTime at = new DateTime(2026, 1, 1, 12, 0, 0).AddMilliseconds(milliseconds);
        typeof(LocalClock).GetField("s_FixedNow", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, at);
    }

    public static void SetScrollControlID(int id) { GUI.ScrollControlID = id; }

    static GUIStyle Plain(float fixedWidth, float fixedHeight)
    {
        GUIStyle style = new GUIStyle();
        FixedSizes.Set(style, "m_FixedWidth", fixedWidth);
        FixedSizes.Set(style, "m_FixedHeight", fixedHeight);
        return style;
    }

    static void MakeStyles()
    {
        if (trough != null)
            return;
        trough = Plain(0F, 0F);
        thumb = Plain(10F, 0F);
        narrowThumb = Plain(4F, 0F);
        decrease = Plain(10F, 0F);
        increase = Plain(10F, 0F);
        gridStyle = Plain(0F, 0F);
    }

    static string F(float f) { return f.ToString("0.##"); }

    void OnGUI()
    {
        MakeStyles();
        Event current = Event.Current;
        int type = current.RawType;
        if (type == 8)
        {
            RunLayout(current);
            return;
        }
        journal.Append(type).Append(':');
        switch (scenario)
        {
        case "push":
        {
            bool clicked = GUI.PushButton(new Rect(10F, 10F, 100F, 30F), "push");
            journal.Append(clicked).Append('/').Append(GUIUtility.ActiveControlID != 0 ? 1 : 0);
            break;
        }
        case "repeat":
        {
            bool held = GUI.RepeatPushButton(new Rect(10F, 10F, 100F, 30F), "repeat");
            journal.Append(held).Append('/').Append(GUIUtility.ActiveControlID != 0 ? 1 : 0);
            break;
        }
        case "toggle":
            toggled = GUI.ToggleButton(new Rect(10F, 10F, 100F, 30F), toggled, "toggle");
            journal.Append(toggled).Append('/').Append(GUI.ValueChanged);
            break;
        case "grid":
            // Five cells in two columns: three rows of 30 in 200 x 90.
            selected = GUI.ButtonGrid(new Rect(0F, 0F, 200F, 90F), selected, new string[] { "a", "b", "c", "d", "e" },
                                      2, gridStyle);
            journal.Append(selected).Append('/').Append(GUI.ValueChanged);
            break;
        case "grid one column":
            selected = GUI.ButtonGrid(new Rect(0F, 0F, 200F, 90F), selected, new string[] { "a", "b", "c" }, 0,
                                      gridStyle);
            journal.Append(selected);
            break;
        case "grid empty":
        {
            int before = GUIUtility.NextControlID(1);
            selected = GUI.ButtonGrid(new Rect(0F, 0F, 200F, 90F), 3, new string[0], 2);
            int after = GUIUtility.NextControlID(1);
            journal.Append(selected).Append(" ids ").Append(after - before);
            break;
        }
        case "slider":
            // 110 wide with a 10-wide thumb: one pixel per value unit.
            value = GUI.HorizontalValueSlider(new Rect(0F, 0F, 110F, 20F), value, 0F, 100F, trough, thumb);
            journal.Append(F(value)).Append('/').Append(GUIUtility.ActiveControlID != 0 ? 1 : 0);
            break;
        case "narrow":
            value = GUI.HorizontalValueSlider(new Rect(0F, 0F, 104F, 20F), value, 0F, 100F, trough, narrowThumb);
            journal.Append(F(value)).Append('/').Append(GUIUtility.ActiveControlID != 0 ? 1 : 0);
            break;
        case "empty slider":
            value = GUI.HorizontalValueSlider(new Rect(0F, 0F, 110F, 20F), value, 5F, 5F, trough, thumb);
            journal.Append(F(value)).Append('/').Append(GUIUtility.ActiveControlID != 0 ? 1 : 0);
            break;
        case "page":
        {
            // A thumb of size 10 on 0..100: 20 pixels wide, one pixel per unit.
            int id = GUIUtility.NextControlID(GUI.SliderHint, 0);
            value = GUI.ValueSlider(new Rect(0F, 0F, 110F, 20F), value, 10F, 0F, 100F, trough, thumb, true, id);
            journal.Append(F(value)).Append('/').Append(GUIUtility.ActiveControlID != 0 ? 1 : 0);
            break;
        }
        case "scroller":
        case "reversed scroller":
        {
            // Buttons of 10 at both ends of 120, the trough between.
            bool reversed = scenario == "reversed scroller";
            value = GUI.DoScroller(new Rect(0F, 0F, 120F, 20F), value, 10F, reversed ? 100F : 0F, reversed ? 0F : 100F,
                                   trough, thumb, decrease, increase, true);
            journal.Append(F(value)).Append('/').Append(GUI.ScrollControlID != 0 ? 1 : 0);
            break;
        }
        case "two scrollers":
        {
            value = GUI.DoScroller(new Rect(0F, 0F, 120F, 20F), value, 10F, 0F, 100F, trough, thumb, decrease, increase,
                                   true);
            float other = GUI.DoScroller(new Rect(0F, 40F, 120F, 20F), 50F, 10F, 0F, 100F, trough, thumb, decrease,
                                         increase, true);
            journal.Append(F(value)).Append(',').Append(F(other));
            break;
        }
        case "scroll wheel":
        {
            scroll = GUI.DoOpenScrollView(new Rect(0F, 0F, 100F, 100F), scroll, new Rect(0F, 0F, 100F, 300F), false,
                                          false, GUI.Skin.HorizontalScrollbarStyle, GUI.Skin.VerticalScrollbarStyle,
                                          null);
            GUI.CloseScrollView();
            journal.Append(F(scroll.x)).Append(',').Append(F(scroll.y));
            break;
        }
        case "group":
            GUI.OpenGroup(new Rect(100F, 100F, 50F, 50F));
            journal.Append(F(current.PointerPosition.x)).Append(',').Append(F(current.PointerPosition.y));
            GUI.CloseGroup();
            journal.Append(' ').Append(F(current.PointerPosition.x)).Append(',').Append(F(current.PointerPosition.y));
            break;
        }
        journal.Append(' ');
    }

    void RunLayout(Event current)
    {
        switch (scenario)
        {
        case "scroll wheel":
            scroll = GUI.DoOpenScrollView(new Rect(0F, 0F, 100F, 100F), scroll, new Rect(0F, 0F, 100F, 300F), false,
                                          false, GUI.Skin.HorizontalScrollbarStyle, GUI.Skin.VerticalScrollbarStyle,
                                          null);
            GUI.CloseScrollView();
            break;
        }
    }
}

// Control cases that need a GUI pass but no event sequence: each runs in the
// pass of a repaint or a layout (ControlCases.Run picks the event) and
// returns its observations.
public class PassCases : MonoBehaviour
{
    public static new string name = "";
    public static string result = "";
    public static int eventType = 7;

    void OnGUI()
    {
        if (Event.Current.RawType != eventType)
            return;
        MethodInfo method = typeof(ControlCases).GetMethod(name, BindingFlags.Public | BindingFlags.Static);
        try
        {
            result = (string)method.Invoke(null, null);
        }
        catch (TargetInvocationException e)
        {
            result = e.InnerException.GetType().Name;
        }
    }

    public static void Select(string caseName, int type)
    {
        name = caseName;
        eventType = type;
        result = "(not run)";
    }

    public static string Result() { return result; }
}

public static class ControlCases
{
    static string F(float f) { return f.ToString("0.##"); }

    static string R(Rect r) { return F(r.X) + "," + F(r.Y) + "," + F(r.Width) + "," + F(r.Height); }

    static GUIStyle Margins(int left, int right, int top, int bottom)
    {
        GUIStyle style = new GUIStyle();
        style.Margin.Left = left;
        style.Margin.Right = right;
        style.Margin.Top = top;
        style.Margin.Bottom = bottom;
        return style;
    }

    // Four columns with a first style whose right margin (10) exceeds the
    // middle margins (2): the spacing budgets 14, the cells' gaps are 10
    // each, so the row overruns 400 by 16. Edges round half to even.
    public static string UnevenMargins()
    {
        GUIStyle first = Margins(0, 10, 0, 0);
        GUIStyle middle = Margins(2, 2, 0, 0);
        GUIStyle last = Margins(2, 0, 0, 0);
        int spacing = GUI.GridHorizontalSpacing(4, first, first, middle, last);
        float width = (400F - spacing) / 4F;
        Rect[] rects = GUI.GridCellRects(new Rect(0F, 0F, 400F, 30F), 4, 4, width, 30F, first, first, middle, last, false);
        StringBuilder seen = new StringBuilder();
        seen.Append(spacing).Append(' ').Append(F(width));
        foreach (Rect r in rects)
            seen.Append(" [").Append(R(r)).Append(']');
        seen.Append(' ').Append(GUI.GridHorizontalSpacing(2, first, first, middle, last));
        seen.Append(' ').Append(GUI.GridHorizontalSpacing(1, first, first, middle, last));
        return seen.ToString();
    }

    // Five cells in two columns: the last row holds one cell; rows are
    // apart by the base style's larger vertical margin.
    public static string FiveInTwoColumns()
    {
        GUIStyle style = Margins(0, 0, 3, 6);
        Rect[] rects = GUI.GridCellRects(new Rect(0F, 0F, 200F, 90F), 5, 2, 100F, 26F, style, style, style, style, false);
        StringBuilder seen = new StringBuilder();
        foreach (Rect r in rects)
            seen.Append('[').Append(R(r)).Append(']');
        return seen.ToString();
    }

    // Containing cell first; else the nearest, ties to the lower index;
    // nothing without nearest or without cells.
    public static string CellsAtPoints()
    {
        Rect[] rects = { new Rect(0F, 0F, 10F, 10F), new Rect(20F, 0F, 10F, 10F), new Rect(0F, 20F, 10F, 10F) };
        StringBuilder seen = new StringBuilder();
        seen.Append(GUI.GridCellAt(rects, new Vector2(25F, 5F), false)).Append(' ');
        seen.Append(GUI.GridCellAt(rects, new Vector2(15F, 5F), true)).Append(' ');
        seen.Append(GUI.GridCellAt(rects, new Vector2(15F, 5F), false)).Append(' ');
        seen.Append(GUI.GridCellAt(rects, new Vector2(40F, 40F), true)).Append(' ');
        seen.Append(GUI.GridCellAt(rects, new Vector2(5F, 16F), true)).Append(' ');
        seen.Append(GUI.GridCellAt(new Rect[0], new Vector2(5F, 5F), true));
        return seen.ToString();
    }

    // The button's element styles and the scroll bars' by-name styles are
    // all in the test skin.
    public static string ElementStyles()
    {
        GUIStyle style = null;
        GUIStyle first, middle, last;
        GUI.ResolveElementStyles(ref style, out first, out middle, out last, "left", "mid", "right");
        GUISkin skin = GUI.Skin;
        StringBuilder seen = new StringBuilder();
        seen.Append(style.Name).Append(' ').Append(first.Name).Append(' ').Append(middle.Name).Append(' ')
            .Append(last.Name);
        foreach (string name in new string[] { "horizontalscrollbarthumb", "horizontalscrollbarleftbutton",
                                               "horizontalscrollbarrightbutton", "verticalscrollbarthumb",
                                               "verticalscrollbarupbutton", "verticalscrollbardownbutton" })
            seen.Append(' ').Append(skin.StyleByName(name) != GUISkin.MissingStyle);
        // A style without element styles stands for all three.
        GUIStyle plain = new GUIStyle();
        plain.Name = "plain";
        GUI.ResolveElementStyles(ref plain, out first, out middle, out last, "left", "mid", "right");
        seen.Append(' ').Append(first == plain && middle == plain && last == plain);
        return seen.ToString();
    }

    // Clamps of a scroll bar with nothing pressed: the range less the size,
    // either way round; a size of the whole range pins the lower limit.
    public static string ScrollerClamps()
    {
        GUIStyle plain = new GUIStyle();
        GUIStyle button = new GUIStyle();
        FixedSizes.Set(button, "m_FixedWidth", 10F);
        Rect position = new Rect(0F, 300F, 120F, 20F);
        StringBuilder seen = new StringBuilder();
        float[][] rows = { new float[] { 500F, 10F, 0F, 100F }, new float[] { -5F, 10F, 0F, 100F },
                           new float[] { 500F, 10F, 100F, 0F }, new float[] { -5F, 10F, 100F, 0F },
                           new float[] { 100F, 0F, 0F, 100F }, new float[] { 50F, 100F, 0F, 100F } };
        foreach (float[] row in rows)
            seen.Append(F(GUI.DoScroller(position, row[0], row[1], row[2], row[3], plain, plain, button, button, true)))
                .Append(' ');
        return seen.ToString().TrimEnd();
    }

    // The thumb of a reversed range: a value equal to start sits at one end
    // of the travel, equal to end at the other; the normal range for
    // comparison. Both use a 10-wide thumb over 110 (100 of travel).
    public static string ThumbPlacement()
    {
        GUIStyle trough = new GUIStyle();
        trough.Padding.Left = 2;
        trough.Padding.Right = 2;
        trough.Padding.Top = 3;
        trough.Padding.Bottom = 3;
        GUIStyle thumb = new GUIStyle();
        FixedSizes.Set(thumb, "m_FixedWidth", 10F);
        Rect position = new Rect(0F, 300F, 114F, 20F);
        StringBuilder seen = new StringBuilder();
        foreach (float[] row in new float[][] { new float[] { 0F, 100F, 0F }, new float[] { 0F, 100F, 100F },
                                                new float[] { 100F, 0F, 100F }, new float[] { 100F, 0F, 0F } })
        {
            FieldInfo cache = typeof(SliderDriver).GetField("m_ThumbRect", BindingFlags.NonPublic | BindingFlags.Instance);
            object driver = new SliderDriver(position, row[2], 0F, row[0], row[1], trough, thumb, true, 1);
            typeof(SliderDriver).GetProperty("ThumbRect", BindingFlags.NonPublic | BindingFlags.Instance)
                .GetValue(driver, null);
            seen.Append('[').Append(R((Rect)cache.GetValue(driver))).Append(']');
        }
        return seen.ToString();
    }

    // The scroll view's clip: equal to position when the content fits (the
    // scroll forced to 0), both bars for content wider and exactly as high;
    // the clip's offset rounds half to even.
    public static string ScrollViewClips()
    {
        StringBuilder seen = new StringBuilder();
        GUIStyle horizontal = GUI.Skin.HorizontalScrollbarStyle;
        GUIStyle vertical = GUI.Skin.VerticalScrollbarStyle;
        FixedSizes.Set(horizontal, "m_FixedHeight", 10F);
        FixedSizes.Set(vertical, "m_FixedWidth", 10F);
        Rect position = new Rect(0F, 0F, 100F, 100F);
        float[][] rows = { new float[] { 50F, 50F, 5F, 5F }, new float[] { 150F, 100F, 0F, 0F },
                           new float[] { 300F, 300F, 2.5F, 3.5F }, new float[] { 300F, 300F, 3.5F, 2.5F } };
        foreach (float[] row in rows)
        {
            Vector2 scroll = GUI.OpenScrollView(position, new Vector2(row[2], row[3]), new Rect(0F, 0F, row[0], row[1]),
                                                horizontal, vertical);
            Rect clip = GUIClip.visibleRect;
            Vector2 origin = GUIClip.Unclip(new Vector2(0F, 0F));
            GUI.CloseScrollView();
            seen.Append('[').Append(F(scroll.x)).Append(',').Append(F(scroll.y)).Append(' ').Append(F(clip.Width))
                .Append('x').Append(F(clip.Height)).Append(" at ").Append(F(origin.x)).Append(',').Append(F(origin.y))
                .Append(']');
        }
        return seen.ToString();
    }

    // A scroll view takes the same number of IDs in layout as in other
    // events (the pass type is picked by the test).
    public static string ScrollViewIDs()
    {
        StringBuilder seen = new StringBuilder();
        foreach (float size in new float[] { 50F, 300F })
        {
            int before = GUIUtility.NextControlID(1);
            GUI.OpenScrollView(new Rect(0F, 0F, 100F, 100F), new Vector2(0F, 0F), new Rect(0F, 0F, size, size));
            GUI.CloseScrollView();
            int after = GUIUtility.NextControlID(1);
            seen.Append(after - before).Append(' ');
        }
        return seen.ToString().TrimEnd();
    }

    // ScrollTo: a rectangle below the view meets its bottom, one above meets
    // its top, one taller than the view shows its top. ScrollIntoView reaches
    // the open scroll view only.
    public static string ScrollIntoView()
    {
        StringBuilder seen = new StringBuilder();
        float[][] rows = { new float[] { 0F, 150F, 20F, 0F }, new float[] { 0F, 10F, 10F, 50F },
                           new float[] { 0F, 50F, 200F, 0F }, new float[] { 0F, 40F, 20F, 20F } };
        foreach (float[] row in rows)
        {
            ScrollViewRecord record = new ScrollViewRecord();
            record.VisibleRect = new Rect(0F, 0F, 100F, 100F);
            record.ScrollPosition = new Vector2(0F, row[3]);
            record.ScrollTo(new Rect(row[0], row[1], 10F, row[2]));
            seen.Append(F(record.ScrollPosition.y)).Append('/').Append(record.ScrollFromOutside).Append('/')
                .Append(record.Pending).Append(' ');
        }
        GUI.ScrollIntoView(new Rect(0F, 500F, 10F, 10F));
        seen.Append(GUI.CurrentScrollView == null).Append(' ');
        GUI.OpenScrollView(new Rect(0F, 0F, 100F, 100F), new Vector2(0F, 0F), new Rect(0F, 0F, 300F, 300F));
        ScrollViewRecord open = GUI.CurrentScrollView;
        GUI.ScrollIntoView(new Rect(0F, 150F, 10F, 20F));
        GUI.CloseScrollView();
        seen.Append(open.ScrollFromOutside).Append(' ').Append(F(open.ScrollPosition.y));
        return seen.ToString();
    }

    // Closing a scroll view that was not opened.
    public static string CloseUnopened()
    {
        try
        {
            GUI.CloseScrollView();
            return "closed";
        }
        catch (InvalidOperationException e)
        {
            return e.GetType().Name;
        }
    }
}

// A grid of 100 buttons (10 x 10 cells of 50 x 20) in the blank style, for
// the grid benchmark.
public class GridProbe : MonoBehaviour
{
    static readonly GUIDisplayContent[] contents = MakeContents();

    static GUIDisplayContent[] MakeContents()
    {
        GUIDisplayContent[] made = new GUIDisplayContent[100];
        for (int i = 0; i < made.Length; ++i)
            made[i] = new GUIDisplayContent("cell");
        return made;
    }

    void OnGUI()
    {
        GUIStyle style = GUIStyle.BlankStyle;
        GUI.ButtonGridCore(new Rect(0F, 0F, 500F, 200F), 0, contents, 10, style, style, style, style);
    }
}

// Controls drawn in a style whose looks carry backgrounds of the test skin
// that name them (normal and hover "box", active "button active", focused
// "button", on "toggle on", on and active "toggle"), so that the draws on the
// recording device tell which look each control chose.
public class DrawProbe : MonoBehaviour
{
    public static string mode = "";
    static GUIStyle marked, markedThumb, markedPaddedThumb, markedButton;
    static readonly string[] lookFields = { "m_Normal", "m_Hover", "m_Active", "m_Focused",
                                            "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused" };
    static readonly GUIDisplayContent[] cells = { new GUIDisplayContent("a"), new GUIDisplayContent("b"),
                                                  new GUIDisplayContent("c") };

    public static void SetMode(string value) { mode = value; }

    static GUIStyle Marked(float fixedWidth)
    {
        GUIStyle style = new GUIStyle();
        Texture2D box = Look(GUI.Skin.BoxStyle, "m_Normal").Background;
        Texture2D[] backgrounds = { box, box, Look(GUI.Skin.ButtonStyle, "m_Active").Background,
                                    Look(GUI.Skin.ButtonStyle, "m_Normal").Background,
                                    Look(GUI.Skin.ToggleStyle, "m_OnNormal").Background, box,
                                    Look(GUI.Skin.ToggleStyle, "m_Normal").Background, box };
        for (int i = 0; i < lookFields.Length; ++i)
        {
            GUIStyleLook look = Look(style, lookFields[i]);
            Texture2D background = backgrounds[i];
            typeof(GUIStyleLook).GetField("m_Background", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(look, background);
            look.TextColor = new Color((i + 1) / 10F, 0F, 0F, 1F);
        }
        FixedSizes.Set(style, "m_FixedWidth", fixedWidth);
        return style;
    }

    static GUIStyleLook Look(GUIStyle style, string field)
    {
        return (GUIStyleLook)typeof(GUIStyle).GetField(field, BindingFlags.NonPublic | BindingFlags.Instance)
            .GetValue(style);
    }

    void OnGUI()
    {
        if (marked == null)
        {
            marked = Marked(0F);
            markedThumb = Marked(10F);
            markedButton = Marked(10F);
            // A thumb whose length comes from its padding (a fixed width
            // would also fix its drawn width).
            markedPaddedThumb = Marked(0F);
            markedPaddedThumb.Padding.Left = 5;
            markedPaddedThumb.Padding.Right = 5;
        }
        GUIDisplayContent x = new GUIDisplayContent("x");
        switch (mode)
        {
        case "button":
            GUI.DoPushButton(new Rect(10F, 10F, 100F, 30F), x, marked);
            break;
        case "style flags":
        {
            // The controls' draw without a touch: the active control is this
            // one and the pointer inside, yet neither hover nor active; the
            // focused control still shows focus.
            int id = GUIUtility.NextControlID(GUI.ButtonHint, 0);
            if (Event.Current.RawType == 7)
            {
                GUIUtility.ActiveControlID = id;
                marked.Draw(new Rect(0F, 0F, 400F, 400F), x, id);
                GUIUtility.FocusedControlID = id;
                marked.Draw(new Rect(0F, 0F, 400F, 400F), x, id);
                GUIUtility.FocusedControlID = 0;
                GUIUtility.ActiveControlID = 0;
            }
            break;
        }
        case "toggle":
            GUI.ToggleButton(new Rect(10F, 10F, 100F, 30F), true, x, marked);
            break;
        case "grid":
            GUI.ButtonGridCore(new Rect(0F, 100F, 300F, 30F), 1, cells, 3, marked, marked, marked, marked);
            break;
        case "slider":
            GUI.HorizontalValueSlider(new Rect(0F, 200F, 110F, 20F), 50F, 0F, 100F, marked, markedThumb);
            break;
        case "scroller":
            GUI.DoScroller(new Rect(0F, 250F, 120F, 20F), 50F, 10F, 0F, 100F, marked, markedPaddedThumb, markedButton,
                           markedButton, true);
            break;
        case "scroll view":
            GUI.DoOpenScrollView(new Rect(0F, 300F, 100F, 100F), new Vector2(20F, 30F), new Rect(0F, 0F, 300F, 300F),
                                 false, false, GUI.Skin.HorizontalScrollbarStyle, GUI.Skin.VerticalScrollbarStyle,
                                 null);
            GUI.DoPushButton(new Rect(0F, 0F, 50F, 20F), x, marked);
            GUI.CloseScrollView();
            break;
        }
    }
}
