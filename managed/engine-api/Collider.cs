using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A physics shape of a game object. Switching it off takes it out of the
// scene's contacts and ray casts.
public class Collider : Component
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool INTERNAL_CALL_Internal_Raycast(Collider col, ref RayLine ray, out RaycastHit hitInfo,
                                                              float distance);

    private static bool Internal_Raycast(Collider col, RayLine ray, out RaycastHit hitInfo, float distance)
    {
        return INTERNAL_CALL_Internal_Raycast(col, ref ray, out hitInfo, distance);
    }

    public extern bool isTrigger
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public extern bool enabled
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // A ray test against this collider alone; the ray is taken as given.
    public bool CastRay(RayLine ray, out RaycastHit hitInfo, float distance)
    {
        return Internal_Raycast(this, ray, out hitInfo, distance);
    }
}
}
