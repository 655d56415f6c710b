using System;
using System.Collections;
using System.Globalization;
using System.Text;

// Reads JSON text (RFC 4627 syntax, with the tolerances below) into a tree of
// untyped values and writes such a tree back as JSON text. In the tree a JSON
// object is a Hashtable from member name to value, an array an ArrayList, a
// string a string, every number a double, true and false bools, and null the
// null reference. Every service reply is decoded here.
//
// The reader's tolerances are its contract with the service's replies:
// - commas between members and between elements are optional and may repeat;
// - a repeated member name keeps its last value;
// - text after the first complete value is ignored;
// - keywords are matched in lower case only;
// - a number starts with a digit or a minus sign (a leading full stop or plus
//   sign is not a number), and runs over digits, signs, full stops and e;
// - a member name is read as a string whatever character opens it, as long
//   as that character starts a token (one that starts none, such as an
//   apostrophe, fails the object);
// - an object or array that fails (cut off, a missing colon, a token that
//   cannot start a value) gives null to the enclosing one, which takes it as
//   the member or element and reads on from where the failed part stopped.
// The decode is unsuccessful (GetLastErrorIndex >= 0) only when the top-level
// value cannot start there, or when it ends early: a number that is malformed
// or beyond the range of a double, a \u escape whose four characters are not
// a hexadecimal number, or an object or array nested deeper than MaxDepth.
// A \u escape of a surrogate half appends that code unit, so an escaped pair
// gives its character.
//
// Nothing a text holds makes Decode raise, and no text makes the reader
// descend more than MaxDepth calls: replies come from outside, and a stack
// overflow would end the process without an exception to catch.
//
// One codec object serves every caller: the text of the last decode and the
// index where it failed are shared state. Main thread only.
public sealed class JsonCodec
{
    // The deepest nesting of objects and arrays the reader accepts and the
    // writer writes (a top-level array holding an array is 2 levels). Far
    // beyond any service reply; far below what the stack holds.
    public const int MaxDepth = 512;

    const int BuilderCapacity = 2000;
    // A string builder of the reader that grew beyond this (a long string of
    // escapes) is not kept for the next string.
    const int KeptStringCapacity = 1 << 16;
    // How far GetLastErrorSnippet reaches before and after the error index.
    const int SnippetBefore = 5;
    const int SnippetAfter = 15;

    static readonly JsonCodec instance;
    // Boxed once: the tree's booleans are read-only values.
    static readonly object BoxedTrue = true;
    static readonly object BoxedFalse = false;

    // The text given to the last Decode.
    string lastDecode = "";
    // -1 when the last decode succeeded, else the index at which it failed.
    int lastErrorIndex = -1;
    // Set by a failure that ends the whole decode (a malformed number or
    // escape, nesting past MaxDepth), with the index of what failed.
    bool ended;
    int endIndex;
    StringBuilder stringBuilder = new StringBuilder();

    static JsonCodec() { instance = new JsonCodec(); }

    JsonCodec() {}

    // The value tree of the text, or null (also for the text "null"; the
    // outcome tells them apart). Null text gives null and leaves the outcome
    // of the decode before.
    public static object Decode(string json) { return instance.DecodeText(json); }

    // JSON text of the tree, or null when it holds a value of another kind,
    // or nesting deeper than MaxDepth (a list that holds itself), at any
    // depth. Numbers are written with the invariant culture in general
    // format with at most 15 significant digits, so a double that needs more
    // reads back rounded.
    public static string Encode(object value)
    {
        StringBuilder builder = new StringBuilder(BuilderCapacity);
        return instance.SerializeValue(value, builder, 0) ? builder.ToString() : null;
    }

    public static bool LastDecodeSuccessful() { return instance.lastErrorIndex == -1; }

    public static int GetLastErrorIndex() { return instance.lastErrorIndex; }

    // The text around the last decode's error: from 5 characters before the
    // error index to 15 after it, both ends kept inside the text (at most 21
    // characters); empty after a successful decode.
    public static string GetLastErrorSnippet() { return instance.ErrorSnippet(); }

    object DecodeText(string json)
    {
        lastDecode = json;
        if (json == null)
            return null;
        char[] chars = json.ToCharArray();
        int index = 0;
        bool success = true;
        ended = false;
        object value = ParseValue(chars, ref index, ref success, 0);
        if (ended)
        {
            lastErrorIndex = endIndex;
            return null;
        }
        lastErrorIndex = success ? -1 : index;
        return value;
    }

    string ErrorSnippet()
    {
        if (lastErrorIndex == -1)
            return "";
        // A decode of null text keeps the error of the one before: there is
        // no text around it.
        string text = lastDecode ?? "";
        int start = Math.Max(0, lastErrorIndex - SnippetBefore);
        int end = Math.Min(text.Length - 1, lastErrorIndex + SnippetAfter);
        return end >= start ? text.Substring(start, end - start + 1) : "";
    }

    // Ends the whole decode: every enclosing object and array gives null.
    void EndDecode(int index)
    {
        ended = true;
        endIndex = index;
    }

    // depth: the objects and arrays around the value.
    object ParseValue(char[] json, ref int index, ref bool success, int depth)
    {
        switch (LookAhead(json, index))
        {
        case JsonToken.String:
        {
            string text = ParseString(json, ref index);
            if (ended)
                success = false;
            return text;
        }
        case JsonToken.Number:
        {
            double number;
            if (ParseNumber(json, ref index, out number))
                return number;
            success = false;
            return null;
        }
        case JsonToken.CurlyOpen:
        {
            if (IsTooDeep(json, ref index, depth))
                break;
            Hashtable table = ParseObject(json, ref index, depth + 1);
            if (ended)
                success = false;
            return table;
        }
        case JsonToken.SquaredOpen:
        {
            if (IsTooDeep(json, ref index, depth))
                break;
            ArrayList list = ParseArray(json, ref index, depth + 1);
            if (ended)
                success = false;
            return list;
        }
        case JsonToken.True:
            NextToken(json, ref index);
            return BoxedTrue;
        case JsonToken.False:
            NextToken(json, ref index);
            return BoxedFalse;
        case JsonToken.Null:
            NextToken(json, ref index);
            return null;
        }
        success = false;
        return null;
    }

    // An object or array that would open past MaxDepth ends the decode at its
    // opening character.
    bool IsTooDeep(char[] json, ref int index, int depth)
    {
        if (depth < MaxDepth)
            return false;
        SkipWhitespace(json, ref index);
        EndDecode(index);
        return true;
    }

    // depth: the levels of the object itself and around it.
    Hashtable ParseObject(char[] json, ref int index, int depth)
    {
        Hashtable table = new Hashtable();
        NextToken(json, ref index);
        while (true)
        {
            JsonToken token = SkipCommas(json, ref index, JsonToken.CurlyClose);
            if (token == JsonToken.None)
                return null;
            if (token == JsonToken.CurlyClose)
                return table;
            string name = ParseString(json, ref index);
            if (name == null)
                return null;
            if (NextToken(json, ref index) != JsonToken.Colon)
                return null;
            bool success = true;
            object value = ParseValue(json, ref index, ref success, depth);
            if (!success)
                return null;
            table[name] = value;
        }
    }

    ArrayList ParseArray(char[] json, ref int index, int depth)
    {
        ArrayList list = new ArrayList();
        NextToken(json, ref index);
        while (true)
        {
            JsonToken token = SkipCommas(json, ref index, JsonToken.SquaredClose);
            if (token == JsonToken.None)
                return null;
            if (token == JsonToken.SquaredClose)
                return list;
            bool success = true;
            object value = ParseValue(json, ref index, ref success, depth);
            if (!success)
                return null;
            list.Add(value);
        }
    }

    // Skips the commas before the next member or element (they are optional
    // and may repeat). Gives None when the text ends first, closing after
    // consuming the closing token, else the token that starts the next
    // member or element, not consumed.
    static JsonToken SkipCommas(char[] json, ref int index, JsonToken closing)
    {
        while (true)
        {
            JsonToken token = LookAhead(json, index);
            if (token == JsonToken.Comma)
            {
                NextToken(json, ref index);
                continue;
            }
            if (token == closing)
                NextToken(json, ref index);
            return token;
        }
    }

    // The next non-whitespace character opens the string, whatever it is.
    // Null when the text ends before the closing quotation mark, inside an
    // escape or with fewer than four characters after \u.
    string ParseString(char[] json, ref int index)
    {
        SkipWhitespace(json, ref index);
        if (index >= json.Length)
            return null;
        // The scans run on a local copy of the index, written back on return.
        int position = index + 1;
        // Most strings hold no escape: they are cut from the text at once.
        int start = position;
        while (position < json.Length && json[position] != '"' && json[position] != '\\')
            ++position;
        if (position >= json.Length)
        {
            index = position;
            return null;
        }
        if (json[position] == '"')
        {
            index = position + 1;
            return new string(json, start, position - start);
        }

        StringBuilder builder = stringBuilder;
        builder.Length = 0;
        builder.Append(json, start, position - start);
        string text = null;
        while (position < json.Length)
        {
            int run = position;
            while (position < json.Length && json[position] != '"' && json[position] != '\\')
                ++position;
            builder.Append(json, run, position - run);
            if (position >= json.Length)
                break;
            if (json[position++] == '"')
            {
                text = TakeString(builder);
                break;
            }
            if (position >= json.Length)
                break;
            char escaped = json[position++];
            switch (escaped)
            {
            case '"':
            case '\\':
            case '/':
                builder.Append(escaped);
                break;
            case 'b':
                builder.Append('\b');
                break;
            case 'f':
                builder.Append('\f');
                break;
            case 'n':
                builder.Append('\n');
                break;
            case 'r':
                builder.Append('\r');
                break;
            case 't':
                builder.Append('\t');
                break;
            case 'u':
            {
                if (json.Length - position < 4)
                {
                    index = position;
                    return null;
                }
                // Four characters as a hexadecimal number; the number parser
                // allows whitespace around the digits.
                uint code;
                if (!uint.TryParse(new string(json, position, 4), NumberStyles.HexNumber,
                                   CultureInfo.InvariantCulture, out code))
                {
                    index = position;
                    EndDecode(position);
                    return null;
                }
                builder.Append((char)code);
                position += 4;
                break;
            }
            default:
                // Any other escaped character is dropped.
                break;
            }
        }
        index = position;
        return text;
    }

    string TakeString(StringBuilder builder)
    {
        string text = builder.ToString();
        if (builder.Capacity > KeptStringCapacity)
            stringBuilder = new StringBuilder();
        return text;
    }

    // The number characters from the index on, parsed with the invariant
    // culture; the index moves past them. False, and the decode ends at the
    // number's first character, when they are not a number or the number is
    // beyond the range of a double (underflow gives zero).
    bool ParseNumber(char[] json, ref int index, out double number)
    {
        SkipWhitespace(json, ref index);
        int last = LastIndexOfNumber(json, index);
        // TryParse, never Parse: the runtime's Parse throws OverflowException
        // for 1e999. A runtime whose TryParse gives infinity instead is held
        // to the same contract.
        if (!double.TryParse(new string(json, index, last - index + 1), NumberStyles.Float,
                             CultureInfo.InvariantCulture, out number) ||
            double.IsInfinity(number))
        {
            EndDecode(index);
            return false;
        }
        index = last + 1;
        return true;
    }

    // The index before the first character from start on that is not a
    // number character.
    static int LastIndexOfNumber(char[] json, int start)
    {
        int index = start;
        while (index < json.Length && IsNumberCharacter(json[index]))
            ++index;
        return index - 1;
    }

    static bool IsNumberCharacter(char character)
    {
        return (character >= '0' && character <= '9') || character == '+' || character == '-' || character == '.' ||
               character == 'e' || character == 'E';
    }

    static bool IsWhitespace(char character)
    {
        return character == ' ' || character == '\t' || character == '\n' || character == '\r';
    }

    static void SkipWhitespace(char[] json, ref int index)
    {
        while (index < json.Length && IsWhitespace(json[index]))
            ++index;
    }

    static JsonToken LookAhead(char[] json, int index) { return NextToken(json, ref index); }

    // The token that starts at the next non-whitespace character. The index
    // moves past it, except past a string's or a number's first character
    // only (their parsers start over) and not at all for None.
    static JsonToken NextToken(char[] json, ref int index)
    {
        SkipWhitespace(json, ref index);
        if (index == json.Length)
            return JsonToken.None;
        char character = json[index];
        ++index;
        switch (character)
        {
        case '{':
            return JsonToken.CurlyOpen;
        case '}':
            return JsonToken.CurlyClose;
        case '[':
            return JsonToken.SquaredOpen;
        case ']':
            return JsonToken.SquaredClose;
        case ',':
            return JsonToken.Comma;
        case '"':
            return JsonToken.String;
        case ':':
            return JsonToken.Colon;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return JsonToken.Number;
        }
        --index;
        int remaining = json.Length - index;
        if (remaining >= 5 && json[index] == 'f' && json[index + 1] == 'a' && json[index + 2] == 'l' &&
            json[index + 3] == 's' && json[index + 4] == 'e')
        {
            index += 5;
            return JsonToken.False;
        }
        if (remaining >= 4 && json[index] == 't' && json[index + 1] == 'r' && json[index + 2] == 'u' &&
            json[index + 3] == 'e')
        {
            index += 4;
            return JsonToken.True;
        }
        if (remaining >= 4 && json[index] == 'n' && json[index + 1] == 'u' && json[index + 2] == 'l' &&
            json[index + 3] == 'l')
        {
            index += 4;
            return JsonToken.Null;
        }
        return JsonToken.None;
    }

    // depth: the objects and arrays around the value.
    bool SerializeValue(object value, StringBuilder builder, int depth)
    {
        string text = value as string;
        if (text != null)
        {
            SerializeString(text, builder);
            return true;
        }
        if (value is Hashtable || value is ArrayList)
            return SerializeContainer(value, builder, depth);
        if (IsNumeric(value))
        {
            double number;
            if (!ToDouble(value, out number))
                return false;
            SerializeNumber(number, builder);
            return true;
        }
        if (value is bool)
        {
            builder.Append((bool)value ? "true" : "false");
            return true;
        }
        if (value == null)
        {
            builder.Append("null");
            return true;
        }
        return false;
    }

    // A Hashtable as an object, an ArrayList as an array; false for any other
    // value and past MaxDepth.
    bool SerializeContainer(object value, StringBuilder builder, int depth)
    {
        if (depth >= MaxDepth)
            return false;
        Hashtable table = value as Hashtable;
        if (table != null)
            return SerializeObject(table, builder, depth + 1);
        ArrayList list = value as ArrayList;
        if (list != null)
            return SerializeArray(list, builder, depth + 1);
        return false;
    }

    // Members in the table's enumeration order, each name the key's text form.
    bool SerializeObject(Hashtable table, StringBuilder builder, int depth)
    {
        builder.Append('{');
        bool first = true;
        foreach (DictionaryEntry entry in table)
        {
            if (!first)
                builder.Append(", ");
            first = false;
            SerializeString(entry.Key.ToString(), builder);
            builder.Append(':');
            if (!SerializeValue(entry.Value, builder, depth))
                return false;
        }
        builder.Append('}');
        return true;
    }

    bool SerializeArray(ArrayList list, StringBuilder builder, int depth)
    {
        builder.Append('[');
        for (int index = 0; index < list.Count; ++index)
        {
            if (index > 0)
                builder.Append(", ");
            if (!SerializeValue(list[index], builder, depth))
                return false;
        }
        builder.Append(']');
        return true;
    }

    // Characters 32 to 126 stand as they are (the slash too) but for the
    // quotation mark and the backslash; the named escapes; every other
    // character as \u and four lower-case hexadecimal digits.
    static void SerializeString(string text, StringBuilder builder)
    {
        builder.Append('"');
        int run = 0;
        for (int index = 0; index < text.Length; ++index)
        {
            char character = text[index];
            if (character >= ' ' && character <= '~' && character != '"' && character != '\\')
                continue;
            builder.Append(text, run, index - run);
            run = index + 1;
            switch (character)
            {
            case '"':
                builder.Append("\\\"");
                break;
            case '\\':
                builder.Append("\\\\");
                break;
            case '\b':
                builder.Append("\\b");
                break;
            case '\f':
                builder.Append("\\f");
                break;
            case '\n':
                builder.Append("\\n");
                break;
            case '\r':
                builder.Append("\\r");
                break;
            case '\t':
                builder.Append("\\t");
                break;
            default:
                builder.Append("\\u");
                builder.Append(((int)character).ToString("x4", CultureInfo.InvariantCulture));
                break;
            }
        }
        builder.Append(text, run, text.Length - run);
        builder.Append('"');
    }

    static void SerializeNumber(double number, StringBuilder builder)
    {
        builder.Append(number.ToString("G15", CultureInfo.InvariantCulture));
    }

    // Whether the value's text form (in the current culture) reads as a
    // number in the current culture.
    static bool IsNumeric(object value)
    {
        if (value == null)
            return false;
        double parsed;
        return double.TryParse(value.ToString(), NumberStyles.Float | NumberStyles.AllowThousands,
                               CultureInfo.CurrentCulture, out parsed);
    }

    // The value as a finite double. False for a value that only looks like a
    // number (a digit character, an object whose text form is one), and for
    // NaN and the infinities, which JSON cannot write (their text would be
    // read by no JSON reader, this one included).
    static bool ToDouble(object value, out double number)
    {
        number = 0.0;
        try
        {
            number = Convert.ToDouble(value, CultureInfo.CurrentCulture);
        }
        catch (InvalidCastException)
        {
            return false;
        }
        catch (FormatException)
        {
            return false;
        }
        return !double.IsNaN(number) && !double.IsInfinity(number);
    }
}
