using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// Typed values kept across runs under string keys.
public sealed class PlayerPrefs
{
    const string kStoreFailed = "Could not store the preference.";

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool TrySetInt(string key, int value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool TrySetFloat(string key, float value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool TrySetSetString(string key, string value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int GetInt(string key, int defaultValue);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float GetFloat(string key, float defaultValue);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string GetString(string key, string defaultValue);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool HasKey(string key);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DeleteKey(string key);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DeleteAll();

    public static void StoreInt(string key, int value)
    {
        if (!TrySetInt(key, value))
            throw new PreferencesException(kStoreFailed);
    }
    public static void StoreFloat(string key, float value)
    {
        if (!TrySetFloat(key, value))
            throw new PreferencesException(kStoreFailed);
    }
    public static void StoreString(string key, string value)
    {
        if (!TrySetSetString(key, value))
            throw new PreferencesException(kStoreFailed);
    }
    public static int GetInt(string key) { return GetInt(key, 0); }
    public static float GetFloat(string key) { return GetFloat(key, 0.0f); }
    public static string GetString(string key) { return GetString(key, ""); }
}
}
