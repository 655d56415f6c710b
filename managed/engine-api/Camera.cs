using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The component through which the scene is seen. Screen points are pixels
// from the bottom-left of the screen, viewport points fractions (0..1) of the
// camera's rectangle; a z given with either is the distance in front of the
// camera. Every member reads or writes the native camera on the call:
// nothing is cached here.
public sealed class Camera : Behaviour
{
    // The internal calls, in the order the engine registers them.

    // The first enabled camera of the active game objects tagged
    // "MainCamera", searched on every read; null when there is none.
    public static extern Camera main
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // The enabled on-screen cameras, then the enabled cameras that render
    // into textures, each group by depth; never a null element.
    public static extern Camera[] allCameras
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern RayLine INTERNAL_CALL_ScreenPointToRay(Camera self, ref Vector3 position);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_ScreenToWorldPoint(Camera self, ref Vector3 position);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_ViewportToWorldPoint(Camera self, ref Vector3 position);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_WorldToViewportPoint(Camera self, ref Vector3 position);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_ResetAspect(Camera self);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_ResetProjectionMatrix(Camera self);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_ResetWorldToCameraMatrix(Camera self);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_rect(ref Rect value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_pixelRect(ref Rect value);

    // Width / height; kept until ResetAspect.
    public extern float aspect
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern bool orthographic
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Half the view height of the orthographic projection, world units.
    public extern float orthographicSize
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // The vertical field of view of the perspective projection, degrees.
    public extern float fieldOfView
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Stored as given; no range check.
    public extern int transparencySortMode
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // Compiled members.

    public float GetFieldOfView()
    {
        return fieldOfView;
    }

    public bool IsOrthographic()
    {
        return orthographic;
    }

    public static Camera GetMainCamera()
    {
        return main;
    }

    // The viewport: fractions (0..1) of the screen or target texture.
    public Rect rect
    {
        set { INTERNAL_set_rect(ref value); }
    }

    // The viewport in pixels.
    public Rect pixelRect
    {
        set { INTERNAL_set_pixelRect(ref value); }
    }

    public void ResetWorldToCameraMatrix()
    {
        INTERNAL_CALL_ResetWorldToCameraMatrix(this);
    }

    public void ResetProjectionMatrix()
    {
        INTERNAL_CALL_ResetProjectionMatrix(this);
    }

    // The aspect follows the pixel rectangle again.
    public void ResetAspect()
    {
        INTERNAL_CALL_ResetAspect(this);
    }

    // x, y in 0..1 across the view; z the distance in front of the camera.
    public Vector3 WorldToViewportPoint(Vector3 position)
    {
        return INTERNAL_CALL_WorldToViewportPoint(this, ref position);
    }

    public Vector3 ViewportToWorldPoint(Vector3 position)
    {
        return INTERNAL_CALL_ViewportToWorldPoint(this, ref position);
    }

    public Vector3 ScreenToWorldPoint(Vector3 position)
    {
        return INTERNAL_CALL_ScreenToWorldPoint(this, ref position);
    }

    // From the near plane through the pixel (x, y); z takes no part.
    public RayLine ScreenPointToRay(Vector3 position)
    {
        return INTERNAL_CALL_ScreenPointToRay(this, ref position);
    }
}
}
