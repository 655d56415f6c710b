using System;
using System.IO;
using System.Text;

namespace OrvexEngine
{
// Byte-level URL (percent) and quoted-printable (RFC 2047 Q) transcoding.
internal static class WebTranscoder
{
    static byte[] printableHexTable;
    static byte[] addressHexTable;
    static byte addressEscapeByte;
    static byte addressSpaceByte;
    // Every printable character other than letters, digits and "-_.~".
    static byte[] addressReservedSet;
    static byte printableEscapeByte;
    static byte printableSpaceByte;
    // Every printable character an encoded word may not hold as it is: all
    // but letters, digits and "!*+-/".
    static byte[] printableReservedSet;

    static WebTranscoder()
    {
        printableHexTable = Encoding.ASCII.GetBytes("0123456789ABCDEF");
        addressHexTable = Encoding.ASCII.GetBytes("0123456789ABCDEF");
        addressEscapeByte = (byte)'%';
        addressSpaceByte = (byte)'+';
        addressReservedSet = Encoding.ASCII.GetBytes("!\"#$%&'()*+,/:;<=>?@[\\]^`{|}");
        printableEscapeByte = (byte)'=';
        printableSpaceByte = (byte)'_';
        printableReservedSet = Encoding.ASCII.GetBytes("\"#$%&'(),.:;<=>?@[\\]^_`{|}~");
    }

    public static byte[] ToHexPair(byte b, byte[] digits)
    {
        return new byte[] { digits[b >> 4], digits[b & 15] };
    }

    // Two hexadecimal digits as a byte. Any byte that is no digit counts as
    // its own value ('A'-'K' as 10-20), and a value above 15 makes the result
    // '?'. Both bytes must lie inside the array.
    public static byte FromHexPair(byte[] bytes, int offset)
    {
        byte high = bytes[offset];
        byte low = bytes[offset + 1];
        int first = HexDigitValue(high);
        if (first > 15)
            return 63;
        int second = HexDigitValue(low);
        if (second > 15)
            return 63;
        return (byte)((first * 16 + second) & 0xFF);
    }

    static int HexDigitValue(byte b)
    {
        if (b >= '0' && b <= '9')
            return b - '0';
        if (b >= 65 && b <= 75)
            return b - 55;
        if (b >= 'a' && b <= 'f')
            return b - 'a' + 10;
        return b;
    }

    public static string UrlEncode(string s, Encoding encoding)
    {
        return Encoding.ASCII.GetString(UrlEncode(encoding.GetBytes(s)));
    }

    public static byte[] UrlEncode(byte[] bytes)
    {
        return Encode(bytes, addressEscapeByte, addressSpaceByte, addressReservedSet, false);
    }

    public static string QuotedPrintableEncode(string s, Encoding encoding)
    {
        return Encoding.ASCII.GetString(
            Encode(encoding.GetBytes(s), printableEscapeByte, printableSpaceByte, printableReservedSet, true));
    }

    // A space becomes spaceByte; control bytes, bytes above 126 and the
    // reserved bytes become escapeByte and two hex digits.
    public static byte[] Encode(byte[] input, byte escapeByte, byte spaceByte, byte[] reservedSet, bool usePrintableTable)
    {
        MemoryStream output = new MemoryStream(input.Length * 2);
        byte[] digits = usePrintableTable ? printableHexTable : addressHexTable;
        foreach (byte b in input)
        {
            if (b == 32)
            {
                output.WriteByte(spaceByte);
            }
            else if (b < 32 || b > 126 || ContainsByte(reservedSet, b))
            {
                // The two digits of ToHexPair, without its array.
                output.WriteByte(escapeByte);
                output.WriteByte(digits[b >> 4]);
                output.WriteByte(digits[b & 15]);
            }
            else
            {
                output.WriteByte(b);
            }
        }
        return output.ToArray();
    }

    public static bool ContainsByte(byte[] array, byte b)
    {
        return Array.IndexOf(array, b) != -1;
    }

    public static string UrlDecode(string s, Encoding encoding)
    {
        return encoding.GetString(Decode(Encoding.ASCII.GetBytes(s), addressEscapeByte, addressSpaceByte));
    }

    // spaceByte becomes a space (tested first); escapeByte with two bytes
    // after it becomes the byte they spell; an escape too close to the end
    // and every other byte stay as they are.
    public static byte[] Decode(byte[] input, byte escapeByte, byte spaceByte)
    {
        MemoryStream output = new MemoryStream(input.Length);
        for (int i = 0; i < input.Length; ++i)
        {
            byte b = input[i];
            if (b == spaceByte)
            {
                output.WriteByte(32);
            }
            else if (b == escapeByte && i + 2 < input.Length)
            {
                output.WriteByte(FromHexPair(input, i + 1));
                i += 2;
            }
            else
            {
                output.WriteByte(b);
            }
        }
        return output.ToArray();
    }

    public static bool IsSevenBitClean(string s, Encoding encoding)
    {
        return IsSevenBitClean(encoding.GetBytes(s));
    }

    // No byte below 32 or above 126.
    public static bool IsSevenBitClean(byte[] bytes)
    {
        foreach (byte b in bytes)
        {
            if (b < 32 || b > 126)
                return false;
        }
        return true;
    }
}
}
