// Fixtures of the signed-preference tests: SignedPrefs called from C#, and
// the culture the process formats numbers with.
using System.Globalization;
using System.Threading;

public static class SignedPrefsChecks
{
    public static void SetInt(string key, int value) { SignedPrefs.SetInt(key, value); }
    public static void SetFloat(string key, float value) { SignedPrefs.SetFloat(key, value); }
    public static void SetString(string key, string value) { SignedPrefs.SetString(key, value); }
    public static int GetInt(string key, int defaultValue) { return SignedPrefs.GetInt(key, defaultValue); }
    public static float GetFloat(string key, float defaultValue) { return SignedPrefs.GetFloat(key, defaultValue); }
    public static string GetString(string key, string defaultValue) { return SignedPrefs.GetString(key, defaultValue); }
    public static bool HasKey(string key) { return SignedPrefs.HasKey(key); }
    public static void DeleteKey(string key) { SignedPrefs.DeleteKey(key); }
    public static string DigestOf(string text) { return SignedPrefs.DigestOf(text); }

    // A culture that writes numbers with a comma and a minus sign other than
    // '-' (U+2212), as some device locales do; "" restores the invariant one.
    public static void UseCulture(string kind)
    {
        CultureInfo culture = (CultureInfo)CultureInfo.InvariantCulture.Clone();
        if (kind == "comma")
        {
            culture.NumberFormat.NumberDecimalSeparator = ",";
            culture.NumberFormat.NumberGroupSeparator = ".";
            culture.NumberFormat.NegativeSign = "\u2212";
        }
        Thread.CurrentThread.CurrentCulture = culture;
    }

    // How the current culture writes -2.5 (to show the culture took effect).
    public static string FormatSample() { return (-2.5f).ToString(); }
}
