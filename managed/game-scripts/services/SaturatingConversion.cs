// Turns a double (a JSON number of a service reply) into an integer the same
// way on every processor: truncated toward zero, a value beyond the type's
// range gives the nearest limit, NaN gives 0 (so +infinity gives the maximum
// and -infinity the minimum).
//
// A cast does not do this: C# leaves an out-of-range cast unspecified, and on
// x86-64 (int)3000000000.0 is int.MinValue, a long cast past 2^63 is
// long.MinValue, and a NaN cast gives the minimum as well. Convert.ToInt32
// rounds to even instead of truncating and throws out of range.
public static class SaturatingConversion
{
    // 2^31 and 2^63 are exact doubles; every double below them (and above
    // their negatives) truncates into the type's range.
    const double Int32Limit = 2147483648.0;
    const double Int64Limit = 9223372036854775808.0;

    public static int ToInt32(double value)
    {
        if (double.IsNaN(value))
            return 0;
        if (value >= Int32Limit)
            return int.MaxValue;
        if (value <= -Int32Limit)
            return int.MinValue;
        return (int)value;
    }

    public static long ToInt64(double value)
    {
        if (double.IsNaN(value))
            return 0;
        if (value >= Int64Limit)
            return long.MaxValue;
        if (value <= -Int64Limit)
            return long.MinValue;
        return (long)value;
    }
}
