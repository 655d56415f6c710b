namespace OrvexEngine
{
// A slider's drag between events, kept per control ID.
public sealed class SliderDragState
{
    // Pointer offset along the axis and the value when the drag began.
    public float DragStartOffset;
    public float DragStartValue;
    public bool Dragging;

    public SliderDragState() {}
}
}
