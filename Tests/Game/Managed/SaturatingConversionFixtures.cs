// Fixtures of the saturating conversion tests: the two helpers called from
// the C++ table.
public static class SaturatingConversionChecks
{
    public static int ToInt32(double value) { return SaturatingConversion.ToInt32(value); }
    public static long ToInt64(double value) { return SaturatingConversion.ToInt64(value); }
}
