using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A ribbon through a list of points that always faces the camera, its width
// and colour blended from the first point to the last.
public sealed class LineRenderer : Renderer
{
    // The internal calls, in the order the engine registers them.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetWidth(LineRenderer self, float start, float end);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetColors(LineRenderer self, ref Color start, ref Color end);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetVertexCount(LineRenderer self, int count);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetPosition(LineRenderer self, int index, ref Vector3 position);

    // The widths at the first and the last point.
    public void SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
    // Each channel is kept as a byte, clamped to 0..1.
    public void SetColors(Color start, Color end) { INTERNAL_CALL_SetColors(this, ref start, ref end); }
    // New points are at the origin; a negative count is refused with an error.
    public void SetVertexCount(int count) { INTERNAL_CALL_SetVertexCount(this, count); }
    // An index outside the points logs an error and changes nothing.
    public void SetPosition(int index, Vector3 position) { INTERNAL_CALL_SetPosition(this, index, ref position); }
}
}
