// Fixed texts that several types of the client share: the flag markers of
// every request routine and the result keys used by more than one API class
// (each API object keeps its own response table, so equal keys never meet).
public static class ServiceTexts
{
    public const string TrueMarker = "y";
    public const string FalseMarker = "n";
    public const string LoadKey = "load";

    // The marker a flag is sent as.
    public static string Marker(bool flag) { return flag ? TrueMarker : FalseMarker; }
}
