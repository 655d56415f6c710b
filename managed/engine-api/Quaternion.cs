using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// x, y, z, then the scalar part w; not normalised on storage.
[StructLayout(LayoutKind.Sequential)]
public struct Quaternion
{
    internal const float DegreesToRadians = 0.0174532924F;

    public float x, y, z, w;

    public Quaternion(float x, float y, float z, float w)
    {
        this.x = x;
        this.y = y;
        this.z = z;
        this.w = w;
    }

    public static Quaternion Identity
    {
        get { return new Quaternion(0F, 0F, 0F, 1F); }
    }

    public static float Dot(Quaternion a, Quaternion b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // The angle in degrees; the identity about an axis of length 1e-6 or less.
    public static Quaternion AngleAxis(float angle, Vector3 axis)
    {
        return INTERNAL_CALL_AngleAxis(angle, ref axis);
    }

    public static Quaternion FromToRotation(Vector3 from, Vector3 to)
    {
        return INTERNAL_CALL_FromToRotation(ref from, ref to);
    }

    public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
    {
        return INTERNAL_CALL_LookRotation(ref forward, ref upwards);
    }

    public static Quaternion LookRotation(Vector3 forward)
    {
        Vector3 upwards = new Vector3(0F, 1F, 0F);
        return INTERNAL_CALL_LookRotation(ref forward, ref upwards);
    }

    // t is taken as given, also outside 0 ... 1.
    public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
    {
        return INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t);
    }

    // Turns at most maxDegreesDelta from from towards to. Rotations already
    // aligned give to whatever the maximum: a zero maximum (a paused frame)
    // must not divide 0 by 0 into a NaN rotation.
    public static Quaternion TurnTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
    {
        float angle = AngleBetween(from, to);
        float t = angle == 0F ? 1F : ScalarMath.Minimum(1F, maxDegreesDelta / angle);
        return UnclampedSlerp(from, to, t);
    }

    // The conjugate: no division by the length.
    public static Quaternion Inverse(Quaternion q)
    {
        return INTERNAL_CALL_Inverse(ref q);
    }

    // Degrees; q and -q are the same rotation.
    public static float AngleBetween(Quaternion a, Quaternion b)
    {
        return ScalarMath.ArcCosine(ScalarMath.Minimum(ScalarMath.Absolute(Dot(a, b)), 1.0F)) * 2.0F *
               Vector3.RadiansToDegrees;
    }

    public Vector3 EulerDegrees
    {
        get { return Internal_ToEulerRad(this) * Vector3.RadiansToDegrees; }
    }

    public void SetEulerDegrees(Vector3 v)
    {
        this = Internal_FromEulerRad(v * DegreesToRadians);
    }

    public static Quaternion FromEulerDegrees(Vector3 v)
    {
        return Internal_FromEulerRad(v * DegreesToRadians);
    }

    private static Vector3 Internal_ToEulerRad(Quaternion q)
    {
        return INTERNAL_CALL_Internal_ToEulerRad(ref q);
    }

    private static Quaternion Internal_FromEulerRad(Vector3 v)
    {
        return INTERNAL_CALL_Internal_FromEulerRad(ref v);
    }

    // The Hamilton product: b applied first, then a. Each component is one
    // expression evaluated left to right.
    public static Quaternion operator *(Quaternion a, Quaternion b)
    {
        return new Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                              a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                              a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                              a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    }

    // The point rotated through the rotation's matrix; every product below is
    // stored, and so rounded, as a float.
    public static Vector3 operator *(Quaternion rotation, Vector3 point)
    {
        float x2 = rotation.x * 2F;
        float y2 = rotation.y * 2F;
        float z2 = rotation.z * 2F;
        float xx = rotation.x * x2;
        float yy = rotation.y * y2;
        float zz = rotation.z * z2;
        float xy = rotation.x * y2;
        float xz = rotation.x * z2;
        float yz = rotation.y * z2;
        float wx = rotation.w * x2;
        float wy = rotation.w * y2;
        float wz = rotation.w * z2;
        Vector3 result;
        result.x = (1F - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z;
        result.y = (xy + wz) * point.x + (1F - (xx + zz)) * point.y + (yz - wx) * point.z;
        result.z = (xz - wy) * point.x + (yz + wx) * point.y + (1F - (xx + yy)) * point.z;
        return result;
    }

    // The hash of the same four components as a Vector4.
    public override int GetHashCode()
    {
        return new Vector4(x, y, z, w).GetHashCode();
    }

    // Exact per component; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Quaternion))
            return false;
        Quaternion q = (Quaternion)other;
        return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
    }

    public override string ToString()
    {
        return string.Format("({0:F3}, {1:F3}, {2:F3}, {3:F3})", new object[] { x, y, z, w });
    }

    // Value types pass by reference; results come back by value.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Quaternion INTERNAL_CALL_Inverse(ref Quaternion q);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Quaternion INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Quaternion INTERNAL_CALL_UnclampedSlerp(ref Quaternion from, ref Quaternion to, float t);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Quaternion INTERNAL_CALL_FromToRotation(ref Vector3 from, ref Vector3 to);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Quaternion INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards);
}
}
