using OrvexEngine;

// The platform questions scenes ask.
public static class PlatformFlags
{
    public static bool IsWebPlayer() { return Application.isWebPlayer; }
}
