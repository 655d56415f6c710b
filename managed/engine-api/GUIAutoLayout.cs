namespace OrvexEngine
{
// The laid-out controls scripts call: each asks the automatic layout for its
// rectangle instead of taking one.
public static class GUIAutoLayout
{
    public static bool LayoutButton(string text, params GUILayoutConstraint[] constraints)
    {
        return LayoutButtonWithStyle(GUIDisplayContent.ScratchContent(text), GUI.Skin.ButtonStyle, constraints);
    }

    public static bool LayoutButtonWithStyle(GUIDisplayContent content, GUIStyle style,
                                             params GUILayoutConstraint[] constraints)
    {
        Rect position = GUILayoutUtility.ReserveRect(content, style, constraints);
        return GUI.DoPushButton(position, content, style);
    }

    public static bool LayoutToggle(bool value, string text, params GUILayoutConstraint[] constraints)
    {
        return LayoutToggleWithStyle(value, GUIDisplayContent.ScratchContent(text), GUI.Skin.ToggleStyle, constraints);
    }

    public static bool LayoutToggleWithStyle(bool value, GUIDisplayContent content, GUIStyle style,
                                             params GUILayoutConstraint[] constraints)
    {
        Rect position = GUILayoutUtility.ReserveRect(content, style, constraints);
        return GUI.ToggleButton(position, value, content, style);
    }

    // Empty space of pixels along the current group's axis.
    public static void AddGap(float pixels) { GUILayoutUtility.AddGap(pixels); }

    // A horizontal group without a background.
    public static void BeginRow(params GUILayoutConstraint[] constraints)
    {
        BeginRow(GUIDisplayContent.EmptyContent, GUIStyle.BlankStyle, constraints);
    }

    // A horizontal group; a style other than the blank one draws a box over
    // the group's rectangle.
    public static void BeginRow(GUIDisplayContent content, GUIStyle style, params GUILayoutConstraint[] constraints)
    {
        GUILayoutContainer row = GUILayoutUtility.OpenContainer(style, constraints, typeof(GUILayoutContainer));
        row.vertical = false;
        if (style != GUIStyle.BlankStyle)
            GUI.DrawBox(row.rect, content, style);
    }

    public static void EndRow() { GUILayoutUtility.CloseContainer("row"); }

    // A scroll area that takes the surplus space of its group, with the
    // skin's scroll bars and background; returns the scroll position.
    public static Vector2 BeginScrollArea(Vector2 position, params GUILayoutConstraint[] constraints)
    {
        GUISkin skin = GUI.Skin;
        return BeginScrollArea(position, false, false, skin.HorizontalScrollbarStyle, skin.VerticalScrollbarStyle,
                               skin.ScrollViewStyle, constraints);
    }

    public static Vector2 BeginScrollArea(Vector2 position, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                          GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                          GUIStyle background, params GUILayoutConstraint[] constraints)
    {
        GUIUtility.RequireInsideGUIPass();
        GUIScrollContainer area =
            (GUIScrollContainer)GUILayoutUtility.OpenContainer(background, null, typeof(GUIScrollContainer));
        if (Event.Current.FilteredType == 8)
        {
            area.resetCoordinates = true;
            area.vertical = true;
            area.stretchWidth = 1;
            area.stretchHeight = 1;
            area.verticalScrollbarStyle = verticalScrollbar;
            area.horizontalScrollbarStyle = horizontalScrollbar;
            area.needsVerticalScrollbar = alwaysShowVertical;
            area.needsHorizontalScrollbar = alwaysShowHorizontal;
            area.ApplyConstraints(constraints);
        }
        return GUI.DoOpenScrollView(area.rect, position, new Rect(0F, 0F, area.clientWidth, area.clientHeight),
                                    alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                    background);
    }

    public static void EndScrollArea() { EndScrollArea(true); }

    public static void EndScrollArea(bool handleScrollWheel)
    {
        GUILayoutUtility.CloseContainer("scroll area");
        GUI.CloseScrollView(handleScrollWheel);
    }

    public static GUILayoutConstraint FixedWidth(float width)
    {
        return new GUILayoutConstraint(GUILayoutConstraintKind.FixedWidth, width);
    }

    public static GUILayoutConstraint FixedHeight(float height)
    {
        return new GUILayoutConstraint(GUILayoutConstraintKind.FixedHeight, height);
    }
}
}
