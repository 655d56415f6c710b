using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The input of the current frame: touches, keys, mouse buttons (emulated
// from touches), named buttons and the text being composed.
public sealed class Input
{
    public static extern int touchCount
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // Raises OrvexException for an index outside 0 .. touchCount - 1.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Touch GetTouch(int index);
    // Pixels; z is always 0.
    public static extern Vector3 mousePosition
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // Held or went down this frame; a button without a key code is false.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetMouseButton(int button);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetMouseButtonDown(int button);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetMouseButtonUp(int button);
    // Key code 0 is false; codes outside 0..569 raise OrvexException.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool GetKeyDownInt(int key);
    // Named buttons: the input axes of that exact name; an unknown name is
    // false.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetButton(string buttonName);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetButtonDown(string buttonName);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetButtonUp(string buttonName);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ResetInputAxes();
    public static extern string compositionString
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static Vector2 compositionCursorPos
    {
        set { INTERNAL_set_compositionCursorPos(ref value); }
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_set_compositionCursorPos(ref Vector2 value);

    static readonly Touch[] NoTouches = new Touch[0];

    // Whether the key went down this frame.
    public static bool GetKeyDown(KeyCode key) { return GetKeyDownInt((int)key); }

    // Every touch of the frame, in table order: a new array while a touch is
    // down; without one, one shared empty array (nothing can be stored in
    // it), so that a frame without touches makes no garbage.
    public static Touch[] AllTouches
    {
        get
        {
            int count = touchCount;
            if (count == 0)
                return NoTouches;
            Touch[] touches = new Touch[count];
            for (int i = 0; i < count; ++i)
                touches[i] = GetTouch(i);
            return touches;
        }
    }
}
}
