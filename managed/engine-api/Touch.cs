using System.Runtime.InteropServices;

namespace OrvexEngine
{
// One finger on the screen in the current frame, as the input bindings copy
// it from the platform's touch table (positions in pixels from the bottom
// left).
[StructLayout(LayoutKind.Sequential)]
public struct Touch
{
    private int fingerNumber;
    private Vector2 position;
    private Vector2 pointDelta;
    private float deltaTime;
    private int taps;
    private TouchPhase phase;

    public int FingerId { get { return fingerNumber; } }
    public Vector2 Position { get { return position; } }
    public TouchPhase Phase { get { return phase; } }
}
}
