using System;
using System.Security.Cryptography;
using System.Text;

// The two text digests of the service protocol, over a text's UTF-8 bytes.
public static class HashText
{
    const string HexDigits = "0123456789abcdef";

    // MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
    public static string Md5Hex(string text)
    {
        byte[] digest;
        using (MD5 md5 = MD5.Create())
            digest = md5.ComputeHash(Encoding.UTF8.GetBytes(text));
        char[] hex = new char[digest.Length * 2];
        for (int index = 0; index < digest.Length; ++index)
        {
            hex[index * 2] = HexDigits[digest[index] >> 4];
            hex[index * 2 + 1] = HexDigits[digest[index] & 15];
        }
        return new string(hex);
    }

    // Standard Base64 (RFC 4648 alphabet and padding, no line breaks) of the
    // text's UTF-8 bytes.
    public static string Base64Utf8(string text)
    {
        return Convert.ToBase64String(Encoding.UTF8.GetBytes(text));
    }
}
