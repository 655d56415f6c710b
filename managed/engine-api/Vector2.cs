using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// Arithmetic of every operation keeps double intermediates and rounds at each
// store to a float (the runtime runs without single-precision float maths).
[StructLayout(LayoutKind.Sequential)]
public struct Vector2
{
    public float x, y;

    public Vector2(float x, float y)
    {
        this.x = x;
        this.y = y;
    }

    public void ScaleInPlace(Vector2 scale)
    {
        x = x * scale.x;
        y = y * scale.y;
    }

    public override string ToString()
    {
        return string.Format("({0:F2}, {1:F2})", x, y);
    }

    public override int GetHashCode()
    {
        return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2);
    }

    // Exact per component; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Vector2))
            return false;
        Vector2 v = (Vector2)other;
        return x.Equals(v.x) && y.Equals(v.y);
    }

    public float LengthSquared
    {
        get { return x * x + y * y; }
    }

    public static float LengthSquaredOf(Vector2 v)
    {
        return v.x * v.x + v.y * v.y;
    }

    public static Vector2 Zero
    {
        get { return new Vector2(0F, 0F); }
    }

    public static Vector2 operator +(Vector2 a, Vector2 b)
    {
        return new Vector2(a.x + b.x, a.y + b.y);
    }

    public static Vector2 operator -(Vector2 a, Vector2 b)
    {
        return new Vector2(a.x - b.x, a.y - b.y);
    }

    public static Vector2 operator -(Vector2 a)
    {
        return new Vector2(-a.x, -a.y);
    }

    public static Vector2 operator *(Vector2 a, float d)
    {
        return new Vector2(a.x * d, a.y * d);
    }

    // Within the tolerance; a NaN difference makes both operators false.
    public static bool operator ==(Vector2 a, Vector2 b)
    {
        return LengthSquaredOf(a - b) < Vector3.VectorEqualityTolerance;
    }

    public static bool operator !=(Vector2 a, Vector2 b)
    {
        return LengthSquaredOf(a - b) >= Vector3.VectorEqualityTolerance;
    }

    public static implicit operator Vector2(Vector3 v)
    {
        return new Vector2(v.x, v.y);
    }

    public static implicit operator Vector3(Vector2 v)
    {
        return new Vector3(v.x, v.y, 0F);
    }
}
}
