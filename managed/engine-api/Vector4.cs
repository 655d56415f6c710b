using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)]
public struct Vector4
{
    public float x, y, z, w;

    public Vector4(float x, float y, float z, float w)
    {
        this.x = x;
        this.y = y;
        this.z = z;
        this.w = w;
    }

    public override int GetHashCode()
    {
        return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2) ^
               (BitConverter.SingleToInt32Bits(z) >> 2) ^ (BitConverter.SingleToInt32Bits(w) >> 1);
    }

    // Exact per component; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Vector4))
            return false;
        Vector4 v = (Vector4)other;
        return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z) && w.Equals(v.w);
    }

    public override string ToString()
    {
        return string.Format("({0:F2}, {1:F2}, {2:F2}, {3:F2})", new object[] { x, y, z, w });
    }

    public static float Dot(Vector4 a, Vector4 b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    public static float LengthSquaredOf(Vector4 v)
    {
        return Dot(v, v);
    }

    public static Vector4 operator -(Vector4 a, Vector4 b)
    {
        return new Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    }

    // Within the tolerance, false on NaN; only here because the language
    // demands it beside operator !=.
    public static bool operator ==(Vector4 a, Vector4 b)
    {
        return LengthSquaredOf(a - b) < Vector3.VectorEqualityTolerance;
    }

    // Not within the tolerance; false on NaN.
    public static bool operator !=(Vector4 a, Vector4 b)
    {
        return LengthSquaredOf(a - b) >= Vector3.VectorEqualityTolerance;
    }
}
}
