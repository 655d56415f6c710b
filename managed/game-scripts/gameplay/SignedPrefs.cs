using System.Globalization;
using System.Security.Cryptography;
using System.Text;
using OrvexEngine;

// Integers, floats and texts in the player preferences, each with a digest of
// its value under the key followed by DigestSuffix, so that a value edited
// outside the game is detected: a read whose digest does not match gives the
// caller's default. The digest is the MD5 of the UTF-8 signing text
//   key + Separator + value text + signing salt + type tag
// as 32 lowercase hexadecimal digits. Every text of the signing text stays
// fixed for the life of the stored data: changing one makes every stored
// value read as its default.
//
// The signing salt is a setting of the game's data: the text of the TextAsset
// resource at SaltResource, or BuiltInSalt when the data has none. It is never
// logged.
public static class SignedPrefs
{
    const string Separator = "|";
    const string DigestSuffix = "#sig";
    const string IntTag = "int";
    const string FloatTag = "float";
    const string StringTag = "string";
    const string SaltResource = "settings/signing salt";
    const string BuiltInSalt = "q7Rv2mWk9dXe4LsT";
    const int DigestLength = 32;

    // Read from the data on first use; the data's resources do not change
    // during a run.
    static string salt;

    // The MD5 of the UTF-8 bytes of text: each byte as two lowercase
    // hexadecimal digits, first byte first.
    public static string DigestOf(string text)
    {
        byte[] hash;
        using (MD5 md5 = MD5.Create())
            hash = md5.ComputeHash(Encoding.UTF8.GetBytes(text));
        StringBuilder digest = new StringBuilder(DigestLength);
        foreach (byte value in hash)
            digest.Append(value.ToString("x2", CultureInfo.InvariantCulture));
        return digest.ToString().PadLeft(DigestLength, '0');
    }

    // Stores the digest of the value text under the key's digest entry.
    public static void SaveDigest(string key, string valueText, string typeTag)
    {
        PlayerPrefs.StoreString(key + DigestSuffix, DigestOf(SigningText(key, valueText, typeTag)));
    }

    // Whether the stored digest is the digest of the value text; false without
    // a digest entry.
    public static bool VerifyDigest(string key, string valueText, string typeTag)
    {
        string digestKey = key + DigestSuffix;
        if (!PlayerPrefs.HasKey(digestKey))
            return false;
        return string.Equals(PlayerPrefs.GetString(digestKey), DigestOf(SigningText(key, valueText, typeTag)),
                             System.StringComparison.Ordinal);
    }

    // Value first, digest second: a store that refuses the value raises its
    // PreferencesException before the digest is written.
    public static void SetInt(string key, int value)
    {
        PlayerPrefs.StoreInt(key, value);
        SaveDigest(key, IntText(value), IntTag);
    }

    public static void SetFloat(string key, float value)
    {
        PlayerPrefs.StoreFloat(key, value);
        SaveDigest(key, FloatText(value), FloatTag);
    }

    public static void SetString(string key, string value)
    {
        PlayerPrefs.StoreString(key, value);
        SaveDigest(key, value, StringTag);
    }

    public static int GetInt(string key, int defaultValue)
    {
        int value = PlayerPrefs.GetInt(key, defaultValue);
        return VerifyDigest(key, IntText(value), IntTag) ? value : defaultValue;
    }

    // Only floor(value × 1000) is signed: a stored float that differs from the
    // signed one below a thousandth still verifies.
    public static float GetFloat(string key, float defaultValue)
    {
        float value = PlayerPrefs.GetFloat(key, defaultValue);
        return VerifyDigest(key, FloatText(value), FloatTag) ? value : defaultValue;
    }

    public static string GetString(string key, string defaultValue)
    {
        string value = PlayerPrefs.GetString(key, defaultValue);
        return VerifyDigest(key, value, StringTag) ? value : defaultValue;
    }

    // Whether the value entry exists; the digest entry is not consulted.
    public static bool HasKey(string key) { return PlayerPrefs.HasKey(key); }

    // Removes the value entry, then the digest entry.
    public static void DeleteKey(string key)
    {
        PlayerPrefs.DeleteKey(key);
        PlayerPrefs.DeleteKey(key + DigestSuffix);
    }

    static string SigningText(string key, string valueText, string typeTag)
    {
        return key + Separator + valueText + Salt + typeTag;
    }

    // Texts of the invariant culture, so that the signed text of a value is
    // the same under every locale of the device.
    static string IntText(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // floor(value × 1000), rounded to a 32-bit float before the floor, in the
    // default form of a 32-bit float.
    static string FloatText(float value)
    {
        return ScalarMath.FloorOf((float)(value * 1000.0f)).ToString(CultureInfo.InvariantCulture);
    }

    static string Salt
    {
        get
        {
            if (salt == null)
                salt = SaltFromData();
            return salt;
        }
    }

    static string SaltFromData()
    {
        OrvexEngine.Object[] found = Resources.LoadAll(SaltResource, typeof(TextAsset));
        if (found != null)
        {
            foreach (OrvexEngine.Object resource in found)
            {
                TextAsset text = resource as TextAsset;
                if (text && !string.IsNullOrEmpty(text.text))
                    return text.text;
            }
        }
        return BuiltInSalt;
    }
}
