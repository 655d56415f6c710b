using System;

namespace OrvexEngine
{
// Single-precision maths of the scripts. The class library's functions work
// in double; their results are rounded to float where they are returned.
public static class ScalarMath
{
    // 1e-6, the relative tolerance of NearlyEqual.
    private const float NearlyEqualRelative = 9.99999997E-7F;
    // Eight times the smallest normal float: the absolute floor of the
    // NearlyEqual tolerance.
    private const float NearlyEqualFloor = 9.40395481E-38F;

    public static float Tangent(float x)
    {
        return (float)Math.Tan(x);
    }

    public static float ArcCosine(float x)
    {
        return (float)Math.Acos(x);
    }

    public static float SquareRoot(float x)
    {
        return (float)Math.Sqrt(x);
    }

    // -0 and NaN come back unchanged.
    public static float Absolute(float x)
    {
        if (x < 0F)
            return -x;
        return x;
    }

    // b when either is NaN.
    public static float Minimum(float a, float b)
    {
        return a < b ? a : b;
    }

    public static int Minimum(int a, int b)
    {
        return a < b ? a : b;
    }

    // b when either is NaN.
    public static float Maximum(float a, float b)
    {
        return a > b ? a : b;
    }

    public static int Maximum(int a, int b)
    {
        return b < a ? a : b;
    }

    public static float FloorOf(float x)
    {
        return (float)Math.Floor(x);
    }

    // Halves go to the even neighbour.
    public static float RoundOf(float x)
    {
        return (float)Math.Round(x);
    }

    public static int CeilingToInteger(float x)
    {
        return ToInt32Saturating(Math.Ceiling(x));
    }

    public static int FloorToInteger(float x)
    {
        return ToInt32Saturating(Math.Floor(x));
    }

    // Halves go to the even neighbour.
    public static int RoundToInteger(float x)
    {
        return ToInt32Saturating(Math.Round(x));
    }

    // 1 for either zero, -1 for NaN.
    public static float SignOf(float x)
    {
        return x >= 0F ? 1F : -1F;
    }

    // NaN comes back unchanged.
    public static float Clamp(float value, float min, float max)
    {
        if (value < min)
            value = min;
        else if (value > max)
            value = max;
        return value;
    }

    public static int Clamp(int value, int min, int max)
    {
        if (value < min)
            value = min;
        else if (max < value)
            value = max;
        return value;
    }

    // NaN comes back unchanged.
    public static float ClampUnit(float x)
    {
        if (x < 0F)
            return 0F;
        if (x > 1F)
            return 1F;
        return x;
    }

    public static float Blend(float a, float b, float t)
    {
        return a + (b - a) * ClampUnit(t);
    }

    // Equal within a millionth of the larger magnitude, and never closer than
    // eight times the smallest normal float; false when either is NaN.
    public static bool NearlyEqual(float a, float b)
    {
        float difference = Absolute(b - a);
        float magnitude = Maximum(Absolute(a), Absolute(b));
        float tolerance = Maximum(NearlyEqualRelative * magnitude, NearlyEqualFloor);
        return difference < tolerance;
    }

    // An integral double to int32, saturating at the int32 limits; NaN gives
    // 0, as a saturating hardware conversion does.
    private static int ToInt32Saturating(double value)
    {
        if (value >= 2147483647.0)
            return int.MaxValue;
        if (value <= -2147483648.0)
            return int.MinValue;
        if (double.IsNaN(value))
            return 0;
        return (int)value;
    }
}
}
