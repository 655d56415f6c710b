namespace OrvexEngine
{
// Where a window drag started: the pointer's offset from the window's
// corner and the window's rectangle.
public sealed class WindowDragRecord
{
    public Vector2 startOffset;
    public Rect startRect;
}
}
