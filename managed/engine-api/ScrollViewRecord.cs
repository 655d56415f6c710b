namespace OrvexEngine
{
// An open scroll view. Scroll views are not shown yet, so there is nothing to
// scroll.
public sealed class ScrollViewRecord
{
    public void ScrollTo(Rect position) {}
}
}
