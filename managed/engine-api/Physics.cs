using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// Ray casts into the scene.
public static class Physics
{
    // Every layer but layer 2.
    private const int kDefaultRaycastLayers = -5;

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool INTERNAL_CALL_Internal_Raycast(ref Vector3 origin, ref Vector3 direction,
                                                              out RaycastHit hitInfo, float distance, int layerMask);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern RaycastHit[] INTERNAL_CALL_RaycastAll(ref Vector3 origin, ref Vector3 direction,
                                                                float distance, int layerMask);

    private static bool Internal_Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance,
                                         int layerMask)
    {
        return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layerMask);
    }

    // The closest hit within the distance on the mask's layers; a miss
    // leaves the hit's collider null.
    public static bool CastRay(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance,
                               int layerMask)
    {
        return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask);
    }

    public static bool CastRay(RayLine ray, out RaycastHit hitInfo, float distance, int layerMask)
    {
        return CastRay(ray.Origin, ray.Direction, out hitInfo, distance, layerMask);
    }

    public static bool CastRay(RayLine ray, out RaycastHit hitInfo)
    {
        return CastRay(ray, out hitInfo, float.PositiveInfinity, kDefaultRaycastLayers);
    }

    // Every hit, in the physics' order (not sorted by distance); never null.
    public static RaycastHit[] CastRayAll(Vector3 origin, Vector3 direction, float distance, int layerMask)
    {
        return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask);
    }

    public static RaycastHit[] CastRayAll(RayLine ray, float distance, int layerMask)
    {
        return CastRayAll(ray.Origin, ray.Direction, distance, layerMask);
    }
}
}
