namespace OrvexEngine
{
// The laid-out controls scripts call: each asks the automatic layout for its
// rectangle instead of taking one.
public static class GUIAutoLayout
{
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
