using System;
using System.Collections;
using System.Reflection;
using System.Text;
using OrvexEngine;

// Cases of the automatic layout; each returns what it saw as one text.
public static class LayoutCases
{
    const BindingFlags Private = BindingFlags.NonPublic | BindingFlags.Instance;

    // A style of known insets and sizes; margin and padding as left, right,
    // top, bottom.
    public static GUIStyle Style(string name, int[] margin, int[] padding, float fixedWidth, float fixedHeight,
                                 bool stretchWidth, bool stretchHeight)
    {
        GUIStyle style = new GUIStyle();
        style.Name = name;
        typeof(GUIStyle).GetField("m_FixedWidth", Private).SetValue(style, fixedWidth);
        typeof(GUIStyle).GetField("m_FixedHeight", Private).SetValue(style, fixedHeight);
        typeof(GUIStyle).GetField("m_StretchWidth", Private).SetValue(style, stretchWidth);
        typeof(GUIStyle).GetField("m_StretchHeight", Private).SetValue(style, stretchHeight);
        if (margin != null)
            SetOffsets(style.Margin, margin);
        if (padding != null)
            SetOffsets(style.Padding, padding);
        style.ApplyToCache();
        return style;
    }

    static void SetOffsets(EdgeOffsets offsets, int[] values)
    {
        offsets.Left = values[0];
        offsets.Right = values[1];
        offsets.Top = values[2];
        offsets.Bottom = values[3];
    }

    static int[] All(int n) { return new[] { n, n, n, n }; }

    public static string R(Rect r) { return r.X + "," + r.Y + "," + r.Width + "," + r.Height; }

    static string Sizes(GUILayoutElement e)
    {
        return e.minWidth + "/" + e.maxWidth + "/" + e.minHeight + "/" + e.maxHeight + "/" + e.stretchWidth + "/" +
               e.stretchHeight;
    }

    static GUILayoutConstraint C(int kind, object value) { return new GUILayoutConstraint((GUILayoutConstraintKind)kind, value); }

    static GUILayoutElement Element(float w, float h, GUIStyle style, params GUILayoutConstraint[] constraints)
    {
        return new GUILayoutElement(w, w, h, h, style, constraints);
    }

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

    // One constraint on an element of 10..20 x 30..40 and on a container:
    // the element's sizes, then the container's flags and spacing.
    public static string Constraint(int kind, float floatValue, int intValue)
    {
        object value = kind == 6 || kind == 7 || kind == 13 ? (object)intValue : (object)floatValue;
        GUILayoutElement element = new GUILayoutElement(10F, 20F, 30F, 40F, GUIStyle.BlankStyle);
        element.stretchWidth = 1;
        element.stretchHeight = 1;
        element.ApplyConstraints(new[] { C(kind, value) });
        GUILayoutContainer container = new GUILayoutContainer();
        container.ApplyConstraints(new[] { C(kind, value) });
        return Sizes(element) + " " + (container.widthConstrained ? "W" : "-") + (container.heightConstrained ? "H" : "-") +
               container.spacing;
    }

    // A wrongly boxed value raises where the kind reads it; afterwards a
    // maximum below the minimum is raised to it unless it is 0.
    public static string ConstraintChecks()
    {
        string wrongFloat = Outcome(() =>
        {
            new GUILayoutElement(0F, 0F, 0F, 0F, null, new[] { C(0, 5) });
            return "none";
        });
        string wrongInt = Outcome(() =>
        {
            new GUILayoutElement(0F, 0F, 0F, 0F, null, new[] { C(6, 5F) });
            return "none";
        });
        string spacing = Outcome(() =>
        {
            new GUILayoutContainer().ApplyConstraints(new[] { C(13, 5F) });
            return "none";
        });
        GUILayoutElement raised = new GUILayoutElement(50F, 20F, 50F, 0F, null, null);
        raised.ApplyConstraints(new GUILayoutConstraint[0]);
        GUILayoutContainer fresh = new GUILayoutContainer();
        return wrongFloat + " " + wrongInt + " " + spacing + " " + Sizes(raised) + " " + fresh.stretchableCountX + " " +
               fresh.childMinWidth + " " + fresh.windowID + " " + fresh.vertical + " " + R(fresh.rect) + " " +
               R(GUILayoutElement.PlaceholderRect);
    }

    // A blank-style vertical container of two children with margins 3 and 5
    // and an element of 10 x 10: its own margin after measuring, with no
    // constraint, a width constraint and a height constraint.
    public static string MarginAdoption()
    {
        StringBuilder seen = new StringBuilder();
        GUIStyle three = Style("three", All(3), null, 0F, 0F, false, false);
        GUIStyle five = Style("five", All(5), null, 0F, 0F, false, false);
        GUILayoutConstraint[][] cases = { null, new[] { C(2, 1F) }, new[] { C(4, 1F) } };
        foreach (GUILayoutConstraint[] constraints in cases)
        {
            GUILayoutContainer c = new GUILayoutContainer();
            c.ApplyConstraints(constraints);
            c.Append(Element(10F, 10F, three));
            c.Append(Element(10F, 10F, five));
            c.MeasureWidth();
            c.MeasureHeight();
            EdgeOffsets m = c.Margin;
            seen.Append(m.Left).Append(',').Append(m.Right).Append(',').Append(m.Top).Append(',').Append(m.Bottom);
            seen.Append('/').Append(c.minWidth).Append('/').Append(c.minHeight).Append(' ');
        }
        return seen.ToString().TrimEnd();
    }

    // Kinds 8 to 12 change nothing on either.
    public static string IgnoredKinds()
    {
        StringBuilder seen = new StringBuilder();
        for (int kind = 8; kind <= 12; ++kind)
            seen.Append(Constraint(kind, 99F, 99)).Append(';');
        return seen.ToString();
    }

    // A horizontal row of children (min..max widths, stretch) placed into a
    // width; the children's x and width.
    static string Row(float width, float spacing, float[][] children)
    {
        GUILayoutContainer row = new GUILayoutContainer();
        row.vertical = false;
        row.spacing = spacing;
        foreach (float[] child in children)
        {
            GUILayoutElement e = new GUILayoutElement(child[0], child[1], 10F, 10F, GUIStyle.BlankStyle);
            e.stretchWidth = (int)child[2];
            row.Append(e);
        }
        row.MeasureWidth();
        row.PlaceHorizontally(0F, width);
        StringBuilder seen = new StringBuilder();
        foreach (GUILayoutElement e in row.entries)
            seen.Append(e.rect.X).Append('+').Append(e.rect.Width).Append(' ');
        return seen.ToString().TrimEnd();
    }

    public static string HorizontalSharing()
    {
        float[][] fixedThree = { new[] { 40F, 40F, 0F }, new[] { 40F, 40F, 0F }, new[] { 40F, 40F, 0F } };
        float[][] stretching = { new[] { 20F, 20F, 1F }, new[] { 20F, 20F, 0F }, new[] { 20F, 20F, 3F } };
        float[][] ranges = { new[] { 10F, 30F, 0F }, new[] { 20F, 60F, 0F } };
        float[][] halves = { new[] { 2.5F, 2.5F, 0F }, new[] { 2.5F, 2.5F, 0F }, new[] { 2.5F, 2.5F, 0F } };
        return Row(60F, 0F, fixedThree) + " | " + Row(200F, 0F, fixedThree) + " | " + Row(140F, 0F, stretching) +
               " | " + Row(50F, 0F, ranges) + " | " + Row(100F, 0.25F, halves);
    }

    // A scroll container's minimum sizes: content of 300 x 400 caps at 32,
    // a minimum-width constraint of 100 stays; the natural sizes are kept.
    public static string ScrollMinimum()
    {
        StringBuilder seen = new StringBuilder();
        GUILayoutConstraint[][] cases = { null, new[] { C(2, 100F), C(4, 120F) } };
        foreach (GUILayoutConstraint[] constraints in cases)
        {
            GUIScrollContainer s = new GUIScrollContainer();
            s.ApplyConstraints(constraints);
            s.Append(Element(300F, 400F, GUIStyle.BlankStyle));
            s.MeasureWidth();
            s.MeasureHeight();
            seen.Append(s.minWidth).Append('/').Append(s.minHeight).Append('/').Append(s.naturalMinWidth).Append('/')
                .Append(s.naturalMinHeight).Append(' ');
        }
        return seen.ToString().TrimEnd();
    }

    // Taking past the last child names cursor, count and event type.
    public static string TakeNextPastTheEnd()
    {
        GUILayoutContainer c = new GUILayoutContainer();
        c.Append(Element(1F, 1F, null));
        Event evt = new Event();
        evt.RawType = 7;
        Event.Current = evt;
        string first = R(c.TakeNext().rect);
        string second;
        try
        {
            c.TakeNext();
            second = "none";
        }
        catch (ArgumentException e)
        {
            second = e.Message.Contains(" 1 ") && e.Message.Contains(" 7 ") ? "ArgumentException" : e.Message;
        }
        c.RewindCursor();
        string again = R(c.TakeNext().rect);
        Event.Current = null;
        return first + " " + second + " " + again;
    }

    // Vertical container of a padded style around children with different
    // margins: the children span the padding (or the larger margin), and a
    // child that does not stretch keeps its maximum width.
    public static string VerticalSpan()
    {
        GUIStyle padded = Style("padded", All(0), new[] { 6, 2, 5, 5 }, 0F, 0F, false, false);
        GUIStyle wide = Style("wide", new[] { 9, 9, 4, 4 }, null, 0F, 0F, true, false);
        GUIStyle narrow = Style("narrow", All(1), null, 0F, 0F, false, false);
        GUILayoutContainer c = new GUILayoutContainer();
        c.Style = padded;
        GUILayoutElement stretching = Element(10F, 10F, wide);
        GUILayoutElement keeping = new GUILayoutElement(10F, 30F, 10F, 10F, narrow);
        c.Append(stretching);
        c.Append(keeping);
        c.MeasureWidth();
        c.PlaceHorizontally(100F, 200F);
        c.MeasureHeight();
        c.PlaceVertically(50F, 100F);
        return R(stretching.rect) + " " + R(keeping.rect) + " " + c.minWidth + "/" + c.minHeight;
    }

    // A word-wrapped style's request registers a wrapped-text element: its
    // widths come from the style, its height from the width it was placed
    // with; a fixed-height constraint holds however narrow it is.
    public static string WrappedText()
    {
        GUIStyle wrapping = Style("wrapping", null, null, 0F, 0F, false, false);
        typeof(GUIStyle).GetField("m_WordWrap", Private).SetValue(wrapping, true);
        wrapping.ApplyToCache();
        GUIDisplayContent content = new GUIDisplayContent("several words that wrap when the width is small");
        GUIUtility.InsideGUIPass = true;
        Event layout = new Event();
        layout.RawType = 8;
        Event.Current = layout;
        GUILayoutUtility.SelectCache(9502, false);
        GUILayoutUtility.BeginScriptLayout(9502);
        GUILayoutUtility.ReserveRect(content, wrapping, null);
        GUILayoutElement registered = GUILayoutUtility.WorkingCache.topLevel.entries[0];
        GUIWrappedTextElement text = registered as GUIWrappedTextElement;
        GUIWrappedTextElement held = new GUIWrappedTextElement(wrapping, content, new[] { C(1, 40F) });
        GUIUtility.InsideGUIPass = false;
        Event.Current = null;
        if (text == null)
            return registered.GetType().Name;
        float styleMin, styleMax;
        wrapping.CalcMinMaxWidth(content, out styleMin, out styleMax);
        text.MeasureWidth();
        string widths = (text.minWidth == styleMin && text.maxWidth == styleMax && styleMin < styleMax).ToString();
        StringBuilder seen = new StringBuilder(widths);
        foreach (float width in new[] { styleMax, styleMin })
        {
            text.PlaceHorizontally(0F, width);
            text.MeasureHeight();
            held.PlaceHorizontally(0F, width);
            held.MeasureHeight();
            seen.Append(' ').Append(text.minHeight == wrapping.CalcHeight(content, width) && text.maxHeight == text.minHeight)
                .Append(' ').Append(held.minHeight).Append('/').Append(held.maxHeight);
        }
        text.PlaceHorizontally(0F, styleMin);
        text.MeasureHeight();
        float narrow = text.minHeight;
        text.PlaceHorizontally(0F, styleMax);
        text.MeasureHeight();
        return seen.Append(' ').Append(narrow > text.minHeight).Append(' ').Append(content != text.content).ToString();
    }

    // ---- Passes of a script's GUI.

    public static void SetPointer(Event evt, float x, float y)
    {
        typeof(Event).GetField("m_MousePosition", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(evt, new Vector2(x, y));
    }

    // The laid-out rectangles of a script's tree, depth first.
    public static string Tree(GUILayoutContainer container)
    {
        StringBuilder seen = new StringBuilder();
        foreach (GUILayoutElement child in container.entries)
        {
            seen.Append(R(child.rect));
            GUILayoutContainer inner = child as GUILayoutContainer;
            if (inner != null)
                seen.Append(" [").Append(Tree(inner)).Append(']');
            seen.Append(' ');
        }
        return seen.ToString().TrimEnd();
    }

    public static string ScriptTree(int instanceID)
    {
        GUILayoutCache cache = (GUILayoutCache)GUILayoutUtility.ScriptLayoutCaches[instanceID];
        return cache == null ? "no cache" : Tree(cache.topLevel);
    }

    public static int CacheCount() { return GUILayoutUtility.ScriptLayoutCaches.Count; }

    // In a used event requests get the placeholder without registering or
    // taking anything; a group is registered as in the layout event.
    public static string UsedEvent()
    {
        GUIUtility.InsideGUIPass = true;
        Event used = new Event();
        used.RawType = 12;
        Event.Current = used;
        GUILayoutUtility.SelectCache(9500, false);
        GUILayoutContainer top = GUILayoutUtility.WorkingCache.topLevel;
        string seen = R(GUILayoutUtility.ReserveRect(new GUIDisplayContent("x"), GUIStyle.BlankStyle, null)) + " " +
                      R(GUILayoutUtility.ReserveRect(5F, 5F, GUIStyle.BlankStyle, null)) + " " + top.entries.Count +
                      "/" + top.cursor;
        GUIAutoLayout.BeginRow();
        seen += " " + top.entries.Count + " " + (GUILayoutUtility.WorkingCache.topLevel == top.entries[0]);
        GUIAutoLayout.EndRow();
        GUIUtility.InsideGUIPass = false;
        Event.Current = null;
        return seen;
    }

    public static string OutsideAPass()
    {
        GUIUtility.InsideGUIPass = false;
        Event evt = new Event();
        evt.RawType = 8;
        Event.Current = evt;
        string seen = Outcome(() =>
        {
            GUILayoutUtility.ReserveRect(new GUIDisplayContent("x"), GUIStyle.BlankStyle, null);
            return "ran";
        }) + " " + Outcome(() =>
        {
            GUIAutoLayout.AddGap(3F);
            return "ran";
        }) + " " + Outcome(() =>
        {
            GUIAutoLayout.BeginScrollArea(Vector2.Zero);
            return "ran";
        }) + " " + Outcome(() =>
        {
            GUILayoutUtility.CreateContainerOfType(typeof(GUILayoutElement));
            return "ran";
        });
        Event.Current = null;
        return seen;
    }
}

// A script whose OnGUI lays its controls out by mode and journals the
// rectangles it got.
public class LayoutProbe : MonoBehaviour
{
    public static string mode = "";
    public static StringBuilder journal = new StringBuilder();
    public static GUIStyle toggleStyle, buttonStyle, rowStyle, barStyle, sideBarStyle, backgroundStyle;
    static Vector2 scroll;
    static bool[] toggles = new bool[3];
    static int passes;

    public static void SetMode(string value)
    {
        mode = value;
        passes = 0;
        if (toggleStyle != null)
            return;
        toggleStyle = LayoutCases.Style("toggle", new[] { 4, 4, 4, 4 }, null, 80F, 30F, true, false);
        buttonStyle = LayoutCases.Style("button", new[] { 4, 4, 4, 4 }, null, 0F, 50F, true, false);
        rowStyle = LayoutCases.Style("row", new[] { 0, 0, 0, 0 }, new[] { 2, 2, 2, 2 }, 0F, 0F, true, false);
        barStyle = LayoutCases.Style("verticalscrollbar", new[] { 2, 0, 0, 0 }, null, 12F, 0F, false, true);
        sideBarStyle = LayoutCases.Style("horizontalscrollbar", new[] { 0, 0, 2, 0 }, null, 0F, 12F, true, false);
        backgroundStyle = LayoutCases.Style("background", null, null, 0F, 0F, true, true);
        // The skin button's background, so that the drawing tests see them.
        Texture2D background = GUIUtility.BuiltinSkinFor(0).ButtonStyle.Normal.Background;
        foreach (GUIStyle style in new[] { toggleStyle, buttonStyle, barStyle })
        {
            typeof(GUIStyleLook).GetField("m_Background", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(style.Normal, background);
            style.ApplyToCache();
        }
    }

    public static string Take()
    {
        string taken = journal.ToString().TrimEnd();
        journal.Length = 0;
        return taken;
    }

    void Note(string text) { journal.Append(text).Append(' '); }

    void OnGUI()
    {
        int type = Event.Current.FilteredType;
        ++passes;
        if (mode == "panel")
            Panel();
        else if (mode == "requests")
        {
            GUIDisplayContent content = new GUIDisplayContent("a");
            Note(type + ":" + LayoutCases.R(GUILayoutUtility.ReserveRect(content, toggleStyle, null)));
            GUIAutoLayout.AddGap(7F);
            GUIAutoLayout.BeginRow();
            GUIAutoLayout.AddGap(9F);
            Note(LayoutCases.R(GUILayoutUtility.ReserveRect(content, toggleStyle, null)));
            GUIAutoLayout.EndRow();
        }
        else if (mode == "wide")
        {
            // Wider and taller than any screen.
            GUILayoutUtility.ReserveRect(20000F, 30000F, GUIStyle.BlankStyle, null);
        }
        else if (mode == "rows")
        {
            int before = GUIUtility.NextControlID(1);
            GUIAutoLayout.BeginRow();
            GUILayoutUtility.ReserveRect(10F, 10F, GUIStyle.BlankStyle, null);
            GUIAutoLayout.EndRow();
            int middle = GUIUtility.NextControlID(1);
            GUIAutoLayout.BeginRow(new GUIDisplayContent("row"), rowStyle);
            GUILayoutUtility.ReserveRect(10F, 10F, GUIStyle.BlankStyle, null);
            GUIAutoLayout.EndRow();
            int after = GUIUtility.NextControlID(1);
            Note(type + ":" + (middle - before - 1) + "," + (after - middle - 1));
        }
        else if (mode == "more" || mode == "group")
        {
            // The layout event registers one element; later events ask for
            // two, or for a group where the element is.
            string outcome = "ok";
            try
            {
                if (mode == "more" || type == 8)
                    GUILayoutUtility.ReserveRect(10F, 10F, GUIStyle.BlankStyle, null);
                if (mode == "more" && type != 8)
                    GUILayoutUtility.ReserveRect(10F, 10F, GUIStyle.BlankStyle, null);
                if (mode == "group" && type != 8)
                    GUIAutoLayout.BeginRow();
            }
            catch (ArgumentException e)
            {
                outcome = e.GetType().Name;
            }
            Note(type + ":" + outcome);
        }
    }

    // The game's panel: a row of three toggles, a gap of 20 and a scroll
    // area of 250 x 550 holding a column of twelve buttons of 50.
    void Panel()
    {
        GUIAutoLayout.BeginRow();
        for (int i = 0; i < 3; ++i)
            toggles[i] = GUIAutoLayout.LayoutToggleWithStyle(toggles[i], new GUIDisplayContent("t" + i), toggleStyle);
        GUIAutoLayout.EndRow();
        GUIAutoLayout.AddGap(20F);
        scroll = GUIAutoLayout.BeginScrollArea(scroll, false, false, sideBarStyle, barStyle, backgroundStyle,
                                               GUIAutoLayout.FixedWidth(250F), GUIAutoLayout.FixedHeight(550F));
        for (int i = 0; i < 12; ++i)
            GUIAutoLayout.LayoutButtonWithStyle(new GUIDisplayContent("b" + i), buttonStyle);
        GUIAutoLayout.EndScrollArea();
        if (Event.Current.FilteredType == 7)
        {
            GUILayoutCache cache = (GUILayoutCache)GUILayoutUtility.ScriptLayoutCaches[GetInstanceID()];
            GUIScrollContainer area = (GUIScrollContainer)cache.topLevel.entries[2];
            Note("client " + area.clientWidth + "x" + area.clientHeight);
        }
    }
}

// A script showing two overlapping windows, W1 at (10, 10) and W2 at
// (60, 60), both 100 x 100; their callbacks journal the events they get
// (layout events aside) and W1's lays out a button and has a drag area.
public class WindowProbe : MonoBehaviour
{
    public static StringBuilder journal = new StringBuilder();
    public static bool showFirst = true, throwInSecond, dragOutside;
    // Run once in the next pass: "front", "negative".
    public static string once = "";
    static Rect first = new Rect(10F, 10F, 100F, 100F);
    static Rect second = new Rect(60F, 60F, 100F, 100F);

    public static string Take()
    {
        string taken = journal.ToString().TrimEnd();
        journal.Length = 0;
        return taken;
    }

    public static void Set(string what)
    {
        if (what == "hide")
            showFirst = false;
        else if (what == "show")
            showFirst = true;
        else if (what == "throw")
            throwInSecond = true;
        else if (what == "nothrow")
            throwInSecond = false;
        else if (what == "dragoutside")
            dragOutside = true;
        else
            once = what;
    }

    public static void SetActiveControl(int id) { GUIUtility.ActiveControlID = id; }

    // Focused window, then each window's ID and depth by ID.
    public static string State()
    {
        StringBuilder seen = new StringBuilder().Append(GUI.FocusedWindowID);
        for (int id = 1; id <= 2; ++id)
        {
            WindowEntry window = (WindowEntry)WindowTable.CurrentTable.Windows[id];
            seen.Append(' ').Append(id).Append(':').Append(window != null ? window.depth.ToString() : "-");
        }
        return seen.ToString();
    }

    // The instance IDs of the window style's normal and on backgrounds.
    public static string WindowBackgrounds()
    {
        GUIStyle window = GUIUtility.BuiltinSkinFor(0).WindowStyle;
        GUIStyleLook on = (GUIStyleLook)typeof(GUIStyle).GetField("m_OnNormal", BindingFlags.NonPublic | BindingFlags.Instance)
                              .GetValue(window);
        return window.Normal.Background.GetInstanceID() + " " + on.Background.GetInstanceID();
    }

    public static string AfterThrow()
    {
        return (WindowEntry.CurrentWindow == null) + " " + GUIStyle.MarkKeyboardFocus;
    }

    // The window's laid-out top level and its children.
    public static string WindowTree(int id)
    {
        GUILayoutCache cache = (GUILayoutCache)GUILayoutUtility.WindowLayoutCaches[id];
        return LayoutCases.R(cache.topLevel.rect) + " [" + LayoutCases.Tree(cache.topLevel) + "]";
    }

    void OnGUI()
    {
        if (once == "front")
            GUI.WindowToFront(1);
        if (once == "negative")
        {
            GUI.WindowToFront(1);
            GUI.WindowToFront(2);
            GUI.WindowToBack(1);
        }
        if (once == "unknown")
            GUI.WindowToFront(99);
        once = "";
        if (dragOutside)
        {
            dragOutside = false;
            int before = GUIUtility.NextControlID(1);
            GUI.DragWindowArea();
            journal.Append("outside ").Append(GUIUtility.NextControlID(1) - before).Append(' ');
        }
        if (showFirst)
        {
            // A rectangle other than the script's is journaled.
            Rect shown = GUI.ShowWindow(1, first, Contents, "first");
            if (shown != first)
                journal.Append("r1:").Append(LayoutCases.R(shown)).Append(' ');
        }
        GUI.ShowWindow(2, second, Contents, "second");
    }

    static void Contents(int id)
    {
        int type = Event.Current.FilteredType;
        if (type != 8)
            journal.Append('w').Append(id).Append(':').Append(Event.Current.RawType).Append(' ');
        if (id == 1)
        {
            GUIAutoLayout.LayoutButton("button");
            GUI.DragWindowArea();
        }
        if (id == 2)
            GUIAutoLayout.LayoutButton("other");
        if (id == 2 && throwInSecond && type == 7)
            throw new InvalidOperationException("thrown in a window");
    }
}

// The layout benchmark: the layout event of 200 buttons in rows of 10
// (registration, measuring, placing), and the same 200 contents measured
// by the style alone.
public static class LayoutBench
{
    static GUIDisplayContent[] contents;
    static GUIStyle style;
    static Event layout;

    public static void Prepare()
    {
        contents = new GUIDisplayContent[200];
        for (int i = 0; i < contents.Length; ++i)
            contents[i] = new GUIDisplayContent("button " + i);
        style = LayoutCases.Style("button", new[] { 4, 4, 4, 4 }, new[] { 6, 6, 3, 3 }, 0F, 24F, true, false);
        layout = new Event();
        layout.RawType = 8;
    }

    public static void LayoutEvent()
    {
        Event.Current = layout;
        GUIUtility.InsideGUIPass = true;
        GUILayoutUtility.BeginScriptLayout(9501);
        for (int row = 0; row < 20; ++row)
        {
            GUIAutoLayout.BeginRow();
            for (int i = 0; i < 10; ++i)
                GUILayoutUtility.ReserveRect(contents[row * 10 + i], style, null);
            GUIAutoLayout.EndRow();
        }
        GUILayoutUtility.RunLayout();
        GUIUtility.InsideGUIPass = false;
        Event.Current = null;
    }

    public static void CalcSizes()
    {
        foreach (GUIDisplayContent content in contents)
            style.CalcSize(content);
    }
}
