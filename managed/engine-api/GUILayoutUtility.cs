using System;
using System.Collections;

namespace OrvexEngine
{
// The automatic layout's passes. In the layout event a script's controls
// only register elements and containers and get a placeholder rectangle;
// at the end of that event the tree is measured and placed; every later
// event of the frame makes the same calls in the same order and gets the
// computed rectangles one by one. One cache per script and one per window,
// kept for the life of the domain.
public sealed class GUILayoutUtility
{
    private const int kLayoutEvent = 8;
    private const int kUsedEvent = 12;

    public static Hashtable ScriptLayoutCaches = new Hashtable();
    public static Hashtable WindowLayoutCaches = new Hashtable();
    // The cache of the running pass; its fields are copied from the selected
    // cache.
    public static GUILayoutCache WorkingCache = new GUILayoutCache();
    public static Rect PlaceholderRect = new Rect(0F, 0F, 1F, 1F);
    private static GUIStyle s_GapStyle;

    // The style of gap elements; never stretches sideways.
    public static GUIStyle GapStyle
    {
        get
        {
            if (s_GapStyle == null)
                s_GapStyle = new GUIStyle();
            s_GapStyle.StretchWidth = false;
            return s_GapStyle;
        }
    }

    // The gap style without the refresh; null before the first gap.
    internal static GUIStyle GapStyleIfMade
    {
        get { return s_GapStyle; }
    }

    public static GUILayoutCache SelectCache(int id, bool isWindow)
    {
        Hashtable table = isWindow ? WindowLayoutCaches : ScriptLayoutCaches;
        GUILayoutCache cache = (GUILayoutCache)table[id];
        if (cache == null)
        {
            cache = new GUILayoutCache();
            table[id] = cache;
        }
        WorkingCache.topLevel = cache.topLevel;
        WorkingCache.containerStack = cache.containerStack;
        WorkingCache.windowContainer = cache.windowContainer;
        return cache;
    }

    private static bool IsLayoutEvent
    {
        get { return Event.Current.FilteredType == kLayoutEvent; }
    }

    // A layout event starts a new tree; any other event reuses the tree of
    // the last layout event.
    private static void BeginLayout(GUILayoutCache cache)
    {
        if (IsLayoutEvent)
        {
            WorkingCache.topLevel = cache.topLevel = new GUILayoutContainer();
            WorkingCache.containerStack.Clear();
            WorkingCache.containerStack.Push(WorkingCache.topLevel);
            WorkingCache.windowContainer = cache.windowContainer = new GUILayoutContainer();
        }
        else
        {
            WorkingCache.topLevel = cache.topLevel;
            WorkingCache.containerStack = cache.containerStack;
            WorkingCache.windowContainer = cache.windowContainer;
        }
    }

    public static void BeginScriptLayout(int instanceID) { BeginLayout(SelectCache(instanceID, false)); }

    // A window's top level has the window's style and lays its children out
    // in the window's own coordinates, where its callback draws.
    public static void BeginWindowLayout(int windowID, GUIStyle style, GUILayoutConstraint[] constraints)
    {
        BeginLayout(SelectCache(windowID, true));
        if (!IsLayoutEvent)
            return;
        GUILayoutContainer top = WorkingCache.topLevel;
        top.Style = style;
        top.windowID = windowID;
        top.isWindow = true;
        top.resetCoordinates = true;
        if (constraints != null)
            top.ApplyConstraints(constraints);
    }

    public static void RunLayout()
    {
        if (IsLayoutEvent)
            LayoutTopLevel();
    }

    public static void LayoutTopLevel()
    {
        GUILayoutContainer top = WorkingCache.topLevel;
        if (top.windowID == -1)
        {
            top.MeasureWidth();
            top.PlaceHorizontally(0F, Math.Min((float)Screen.width, top.maxWidth));
            top.MeasureHeight();
            top.PlaceVertically(0F, Math.Min((float)Screen.height, top.maxHeight));
        }
        else
            LayoutSingleContainer(top);
        LayoutFreeContainer(WorkingCache.windowContainer);
    }

    public static void LayoutFreeContainer(GUILayoutContainer container)
    {
        foreach (GUILayoutElement child in container.entries)
            LayoutSingleContainer((GUILayoutContainer)child);
        container.RewindCursor();
    }

    // A free container keeps its position and gets its natural size within
    // the limits it had; a window's top level takes the window's rectangle
    // within its own limits and writes a changed rectangle back. A window
    // whose callback laid nothing out keeps its rectangle: an empty
    // container measures as its padding alone, whatever its constraints,
    // and would shrink the window to that.
    public static void LayoutSingleContainer(GUILayoutContainer c)
    {
        if (c.windowID == -1)
        {
            float min = c.minWidth, max = c.maxWidth;
            c.MeasureWidth();
            c.PlaceHorizontally(c.rect.X, ScalarMath.Clamp(c.maxWidth, min, max));
            min = c.minHeight;
            max = c.maxHeight;
            c.MeasureHeight();
            c.PlaceVertically(c.rect.Y, ScalarMath.Clamp(c.maxHeight, min, max));
            return;
        }
        WindowEntry window = WindowTable.CurrentTable.Find(c.windowID);
        if (window == null || c.entries.Count == 0)
            return;
        c.MeasureWidth();
        c.PlaceHorizontally(window.rect.X, ScalarMath.Clamp(window.rect.Width, c.minWidth, c.maxWidth));
        c.MeasureHeight();
        c.PlaceVertically(window.rect.Y, ScalarMath.Clamp(window.rect.Height, c.minHeight, c.maxHeight));
        if (window.rect != c.rect)
        {
            window.rect = c.rect;
            window.moved = true;
        }
    }

    public static GUILayoutContainer CreateContainerOfType(Type type)
    {
        if (!typeof(GUILayoutContainer).IsAssignableFrom(type))
            throw new ArgumentException("A GUI layout group must be a GUILayoutContainer.");
        if (type == typeof(GUILayoutContainer))
            return new GUILayoutContainer();
        return (GUILayoutContainer)Activator.CreateInstance(type);
    }

    // In the layout event (and a used one) a new container is registered;
    // in any other the one registered is taken. Either becomes the top level
    // until CloseContainer.
    public static GUILayoutContainer OpenContainer(GUIStyle style, GUILayoutConstraint[] constraints, Type type)
    {
        int eventType = Event.Current.FilteredType;
        GUILayoutContainer container;
        if (eventType == kLayoutEvent || eventType == kUsedEvent)
        {
            container = CreateContainerOfType(type);
            container.Style = style;
            if (constraints != null)
                container.ApplyConstraints(constraints);
            WorkingCache.topLevel.Append(container);
        }
        else
        {
            container = WorkingCache.topLevel.TakeNext() as GUILayoutContainer;
            if (container == null)
                throw new ArgumentException("A GUI layout group was asked for where the layout event made a control: " +
                                            "the calls differ between the events. Event type " + eventType);
            container.RewindCursor();
        }
        WorkingCache.containerStack.Push(container);
        WorkingCache.topLevel = container;
        return container;
    }

    public static void CloseContainer(string name)
    {
        WorkingCache.containerStack.Pop();
        WorkingCache.topLevel = (GUILayoutContainer)WorkingCache.containerStack.Peek();
    }

    public static Rect ReserveRect(GUIDisplayContent content, GUIStyle style, GUILayoutConstraint[] constraints)
    {
        return ReserveRectCore(content, style, constraints);
    }

    public static Rect ReserveRect(float width, float height, GUIStyle style, GUILayoutConstraint[] constraints)
    {
        return ReserveRectCore(width, width, height, height, style, constraints);
    }

    public static Rect ReserveRectCore(GUIDisplayContent content, GUIStyle style, GUILayoutConstraint[] constraints)
    {
        GUIUtility.RequireInsideGUIPass();
        int eventType = Event.Current.FilteredType;
        if (eventType == kLayoutEvent)
        {
            if (style.HeightDependsOnWidth())
                WorkingCache.topLevel.Append(new GUIWrappedTextElement(style, content, constraints));
            else
            {
                Vector2 size = style.CalcSize(content);
                WorkingCache.topLevel.Append(new GUILayoutElement(size.x, size.x, size.y, size.y, style, constraints));
            }
            return PlaceholderRect;
        }
        if (eventType == kUsedEvent)
            return PlaceholderRect;
        return WorkingCache.topLevel.TakeNext().rect;
    }

    public static Rect ReserveRectCore(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                       GUILayoutConstraint[] constraints)
    {
        int eventType = Event.Current.FilteredType;
        if (eventType == kLayoutEvent)
        {
            WorkingCache.topLevel.Append(new GUILayoutElement(minWidth, maxWidth, minHeight, maxHeight, style, constraints));
            return PlaceholderRect;
        }
        if (eventType == kUsedEvent)
            return PlaceholderRect;
        return WorkingCache.topLevel.TakeNext().rect;
    }

    // Empty space of the given size along the current group's axis.
    public static void AddGap(float pixels)
    {
        GUIUtility.RequireInsideGUIPass();
        if (WorkingCache.topLevel.vertical)
            ReserveRect(0F, pixels, GapStyle, new GUILayoutConstraint[] { GUIAutoLayout.FixedHeight(pixels) });
        else
            ReserveRect(pixels, 0F, GapStyle, new GUILayoutConstraint[] { GUIAutoLayout.FixedWidth(pixels) });
    }
}
}
