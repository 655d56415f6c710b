using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// Arithmetic of every operation keeps double intermediates and rounds at each
// store to a float, intermediate vectors included: a compound operation
// rounds after each of its vector steps.
[StructLayout(LayoutKind.Sequential)]
public struct Vector3
{
    // The single-precision square of 1e-5 (not the nearest single to 1e-10):
    // the squared-difference tolerance of the vector and colour operators.
    internal const float VectorEqualityTolerance = 9.99999944E-11F;
    internal const float NormalizeThreshold = 9.99999975E-6F;
    internal const float MinimumSmoothTime = 9.99999975E-5F;
    internal const float DampingCoefficient2 = 0.479999989F;
    internal const float DampingCoefficient3 = 0.234999999F;
    internal const float RadiansToDegrees = 57.2957802F;
    internal const float SmallestNormalFloat = 1.17549435E-38F;

    public float x, y, z;

    public Vector3(float x, float y, float z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    // t is clamped to 0 ... 1 (NaN passes through).
    public static Vector3 Blend(Vector3 from, Vector3 to, float t)
    {
        t = ScalarMath.ClampUnit(t);
        return new Vector3(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
    }

    // Moves at most maxStep towards target and never past it; coinciding
    // points give the target whatever the step.
    public static Vector3 StepTowards(Vector3 current, Vector3 target, float maxStep)
    {
        Vector3 toTarget = target - current;
        float distance = LengthOf(toTarget);
        if (distance <= maxStep || distance == 0F)
            return target;
        return current + toTarget / distance * maxStep;
    }

    // The step of the current frame: dt is the frame's delta time.
    public static Vector3 DampTowards(Vector3 current, Vector3 target, ref Vector3 velocity, float settleTime,
                                      float speedLimit)
    {
        return DampTowards(current, target, ref velocity, settleTime, speedLimit, Time.deltaTime);
    }

    // A critically damped spring towards target, approximated by a rational
    // function of settleTime and dt; velocity is carried from call to call.
    // A step that would pass the target stops on it with zero velocity.
    public static Vector3 DampTowards(Vector3 current, Vector3 target, ref Vector3 velocity, float settleTime,
                                      float speedLimit, float dt)
    {
        settleTime = ScalarMath.Maximum(MinimumSmoothTime, settleTime);
        float omega = 2F / settleTime;
        float x = omega * dt;
        float e = 1F / (1F + x + DampingCoefficient2 * x * x + DampingCoefficient3 * x * x * x);
        Vector3 change = current - target;
        Vector3 targetAtStart = target;
        float maxChangeLength = speedLimit * settleTime;
        change = ClampLength(change, maxChangeLength);
        target = current - change;
        Vector3 temp = (velocity + omega * change) * dt;
        velocity = (velocity - omega * temp) * e;
        Vector3 output = target + (change + temp) * e;
        if (Dot(targetAtStart - current, output - targetAtStart) > 0F)
        {
            output = targetAtStart;
            velocity = (output - targetAtStart) / dt;
        }
        return output;
    }

    public void ScaleInPlace(Vector3 scale)
    {
        x = x * scale.x;
        y = y * scale.y;
        z = z * scale.z;
    }

    public static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return new Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    public override int GetHashCode()
    {
        return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2) ^
               (BitConverter.SingleToInt32Bits(z) >> 2);
    }

    // Exact per component; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Vector3))
            return false;
        Vector3 v = (Vector3)other;
        return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z);
    }

    // The unit vector, or zero when the length is not above 1e-5 (NaN too).
    public static Vector3 NormalizedOf(Vector3 v)
    {
        float length = LengthOf(v);
        if (length > NormalizeThreshold)
            return v / length;
        return Zero;
    }

    public void NormalizeInPlace()
    {
        this = NormalizedOf(this);
    }

    public Vector3 Normalized
    {
        get { return NormalizedOf(this); }
    }

    public override string ToString()
    {
        return string.Format("({0:F2}, {1:F2}, {2:F2})", x, y, z);
    }

    public static float Dot(Vector3 a, Vector3 b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }

    // Zero for an axis whose squared length is below the smallest normal
    // float, without dividing.
    public static Vector3 ProjectOnto(Vector3 v, Vector3 axis)
    {
        float axisLengthSquared = Dot(axis, axis);
        if (axisLengthSquared < SmallestNormalFloat)
            return Zero;
        return axis * Dot(v, axis) / axisLengthSquared;
    }

    public static Vector3 RemoveComponentAlong(Vector3 axis, Vector3 v)
    {
        return v - ProjectOnto(v, axis);
    }

    // Degrees, 0 ... 180; a zero vector makes a right angle with anything.
    public static float AngleBetween(Vector3 from, Vector3 to)
    {
        return ScalarMath.ArcCosine(ScalarMath.Clamp(Dot(from.Normalized, to.Normalized), -1F, 1F)) *
               RadiansToDegrees;
    }

    // v scaled down to lengthCap when longer; the comparison squares the cap
    // without rounding it.
    public static Vector3 ClampLength(Vector3 v, float lengthCap)
    {
        if (LengthSquaredOf(v) > lengthCap * lengthCap)
            return v.Normalized * lengthCap;
        return v;
    }

    public static float LengthOf(Vector3 v)
    {
        return ScalarMath.SquareRoot(v.x * v.x + v.y * v.y + v.z * v.z);
    }

    public float Length
    {
        get { return ScalarMath.SquareRoot(x * x + y * y + z * z); }
    }

    public static float LengthSquaredOf(Vector3 v)
    {
        return v.x * v.x + v.y * v.y + v.z * v.z;
    }

    public float LengthSquared
    {
        get { return x * x + y * y + z * z; }
    }

    public static Vector3 Zero
    {
        get { return new Vector3(0F, 0F, 0F); }
    }

    public static Vector3 One
    {
        get { return new Vector3(1F, 1F, 1F); }
    }

    public static Vector3 AxisZ
    {
        get { return new Vector3(0F, 0F, 1F); }
    }

    public static Vector3 NegAxisZ
    {
        get { return new Vector3(0F, 0F, -1F); }
    }

    public static Vector3 AxisY
    {
        get { return new Vector3(0F, 1F, 0F); }
    }

    public static Vector3 AxisX
    {
        get { return new Vector3(1F, 0F, 0F); }
    }

    public static Vector3 operator +(Vector3 a, Vector3 b)
    {
        return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
    }

    public static Vector3 operator -(Vector3 a, Vector3 b)
    {
        return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
    }

    public static Vector3 operator -(Vector3 a)
    {
        return new Vector3(-a.x, -a.y, -a.z);
    }

    public static Vector3 operator *(Vector3 a, float d)
    {
        return new Vector3(a.x * d, a.y * d, a.z * d);
    }

    public static Vector3 operator *(float d, Vector3 a)
    {
        return new Vector3(a.x * d, a.y * d, a.z * d);
    }

    // Division by zero gives infinities or NaN.
    public static Vector3 operator /(Vector3 a, float d)
    {
        return new Vector3(a.x / d, a.y / d, a.z / d);
    }

    // Within the tolerance, false on NaN; only here because the language
    // demands it beside operator !=.
    public static bool operator ==(Vector3 a, Vector3 b)
    {
        return LengthSquaredOf(a - b) < VectorEqualityTolerance;
    }

    // Not within the tolerance; false on NaN.
    public static bool operator !=(Vector3 a, Vector3 b)
    {
        return LengthSquaredOf(a - b) >= VectorEqualityTolerance;
    }
}
}
