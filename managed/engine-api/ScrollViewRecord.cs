namespace OrvexEngine
{
// What a scroll view keeps between events under its control ID, and what
// lets other code scroll a rectangle into it.
public sealed class ScrollViewRecord
{
    // The scroll view's rectangle as last opened.
    public Rect Position;
    // x and y of the content rectangle; width and height of the area the
    // content may use.
    public Rect VisibleRect;
    public Vector2 ScrollPosition;
    // The scroll position was changed from outside the caller: the next open
    // returns it in place of the one the caller passed.
    public bool ScrollFromOutside;
    // True only while ScrollTo runs.
    public bool Pending;
    // The last rectangle asked to be shown.
    public Rect Target;

    public ScrollViewRecord() {}

    // Scrolls so that the rectangle (content coordinates) is visible. The
    // near edge is checked against the view as the far edge left it, so a
    // rectangle larger than the view shows its top (left) edge.
    public void ScrollTo(Rect position)
    {
        Pending = true;
        Target = position;
        ScrollPosition.x = ScrollAxisTo(ScrollPosition.x, VisibleRect.X, VisibleRect.Width, Target.X, Target.Width);
        ScrollPosition.y = ScrollAxisTo(ScrollPosition.y, VisibleRect.Y, VisibleRect.Height, Target.Y, Target.Height);
        ScrollFromOutside = true;
        Pending = false;
    }

    private static float ScrollAxisTo(float scroll, float visibleStart, float visibleLength, float targetStart,
                                      float targetLength)
    {
        float visibleEnd = visibleStart + scroll + visibleLength;
        float targetEnd = targetStart + targetLength;
        if (targetEnd > visibleEnd)
            scroll = scroll + (targetEnd - visibleEnd);
        float visibleNear = visibleStart + scroll;
        if (targetStart < visibleNear)
            scroll = scroll - (visibleNear - targetStart);
        return scroll;
    }
}
}
