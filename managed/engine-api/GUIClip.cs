using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The GUI's clip stack: each entry is a rectangle of the screen with its own
// coordinates, scrolled by an offset. Points convert between the topmost
// clip's coordinates and the screen's.
public sealed class GUIClip
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Begin(Event evt, int type);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void End(int type);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void EndThroughException();

    internal static void Push(Event evt, int type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset,
                              bool resetOffset)
    {
        INTERNAL_CALL_Push(evt, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Push(Event evt, int type, ref Rect screenRect, ref Vector2 scrollOffset,
                                                  ref Vector2 renderOffset, bool resetOffset);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Pop(Event evt, int type);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern Matrix4x4 GetMatrix();

    internal static void SetMatrix(Event evt, int type, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(evt, type, ref matrix); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetMatrix(Event evt, int type, ref Matrix4x4 matrix);

    public static extern Rect visibleRect
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public static extern bool enabled
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public static Vector2 GetAbsoluteMousePosition()
    {
        Vector2 position;
        INTERNAL_GetAbsoluteMousePosition(out position);
        return position;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 position);

    // A screen point in the topmost clip's coordinates.
    public static Vector2 Clip(Vector2 point)
    {
        INTERNAL_CALL_Clip_Vector2_icall(ref point);
        return point;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Clip_Vector2_icall(ref Vector2 point);

    // A point of the topmost clip in screen coordinates.
    public static Vector2 Unclip(Vector2 point)
    {
        INTERNAL_CALL_Unclip_Vector2_icall(ref point);
        return point;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Unclip_Vector2_icall(ref Vector2 point);

    public static Rect Unclip(Rect rect)
    {
        INTERNAL_CALL_Unclip_Rect_icall(ref rect);
        return rect;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Unclip_Rect_icall(ref Rect rect);
}
}
