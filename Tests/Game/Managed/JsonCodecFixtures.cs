// Fixtures of the JSON codec's tests and benchmark: decodes described as
// text the tests compare, trees of every kind to encode, seeded random trees
// for the round trip, hostile texts built here rather than handed over, and
// service-sized replies for the benchmark. (The tests set the culture with
// SignedPrefsChecks.UseCulture.)
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

public static class JsonChecks
{
    // A tree as text: objects with their members in ordinal order of names,
    // doubles in round-trip form (the invariant culture's), strings quoted
    // with every character outside 32-126, the quotation mark and the
    // backslash as \uXXXX; any other kind as <its type name>.
    public static string Describe(object value)
    {
        StringBuilder text = new StringBuilder();
        Describe(value, text);
        return text.ToString();
    }

    static void Describe(object value, StringBuilder text)
    {
        if (value == null)
        {
            text.Append("null");
        }
        else if (value is bool)
        {
            text.Append((bool)value ? "true" : "false");
        }
        else if (value is double)
        {
            text.Append(((double)value).ToString("R", CultureInfo.InvariantCulture));
        }
        else if (value is string)
        {
            text.Append('"');
            foreach (char character in (string)value)
            {
                if (character >= ' ' && character <= '~' && character != '"' && character != '\\')
                    text.Append(character);
                else
                    text.Append("\\u").Append(((int)character).ToString("X4", CultureInfo.InvariantCulture));
            }
            text.Append('"');
        }
        else if (value is Hashtable)
        {
            Hashtable table = (Hashtable)value;
            List<string> names = new List<string>();
            foreach (object key in table.Keys)
                names.Add((string)key);
            names.Sort(StringComparer.Ordinal);
            text.Append('{');
            for (int index = 0; index < names.Count; ++index)
            {
                if (index > 0)
                    text.Append(',');
                Describe(names[index], text);
                text.Append(':');
                Describe(table[names[index]], text);
            }
            text.Append('}');
        }
        else if (value is ArrayList)
        {
            ArrayList list = (ArrayList)value;
            text.Append('[');
            for (int index = 0; index < list.Count; ++index)
            {
                if (index > 0)
                    text.Append(',');
                Describe(list[index], text);
            }
            text.Append(']');
        }
        else
        {
            text.Append('<').Append(value.GetType().Name).Append('>');
        }
    }

    public static string Decode(string json) { return Describe(JsonCodec.Decode(json)); }

    // The decoded string itself (null for anything else).
    public static string DecodeString(string json) { return JsonCodec.Decode(json) as string; }

    public static bool LastDecodeSuccessful() { return JsonCodec.LastDecodeSuccessful(); }
    public static int GetLastErrorIndex() { return JsonCodec.GetLastErrorIndex(); }
    public static string GetLastErrorSnippet() { return JsonCodec.GetLastErrorSnippet(); }

    // Decodes count times open, then middle, then count times close.
    public static string DecodeNested(string open, int count, string middle, string close)
    {
        return Describe(JsonCodec.Decode(Repeat(open, count) + middle + Repeat(close, count)));
    }

    // Decodes a quotation mark, count times unit, then end; describes a long
    // string by its length and its characters.
    public static string DecodeLongString(string unit, int count, string end)
    {
        object value = JsonCodec.Decode("\"" + Repeat(unit, count) + end);
        string text = value as string;
        if (text == null)
            return Describe(value);
        StringBuilder summary = new StringBuilder();
        summary.Append("string of ").Append(text.Length.ToString(CultureInfo.InvariantCulture));
        for (int index = 0; index < text.Length; ++index)
        {
            if (text[index] != text[0])
                return summary.Append(" mixed").ToString();
        }
        if (text.Length > 0)
            summary.Append(" \\u").Append(((int)text[0]).ToString("X4", CultureInfo.InvariantCulture));
        return summary.ToString();
    }

    static string Repeat(string unit, int count)
    {
        if (unit.Length == 1)
            return new string(unit[0], count);
        StringBuilder text = new StringBuilder(unit.Length * count);
        for (int index = 0; index < count; ++index)
            text.Append(unit);
        return text.ToString();
    }

    // The encoding of a named tree; "<null>" when Encode gives null.
    public static string Encode(string name)
    {
        string json = JsonCodec.Encode(Tree(name));
        return json ?? "<null>";
    }

    static object Tree(string name)
    {
        switch (name)
        {
        case "string": return "plain text / with a slash";
        case "empty string": return "";
        case "escapes": return "\"\\/\b\f\n\r\t";
        case "tab and e acute": return "\t\u00e9";
        case "controls": return "\u0000\u0001\u001f\u007f";
        case "edges of the plain range": return " ~";
        case "non-ASCII": return "\u00fc\u20ac\uffff";
        case "surrogate pair": return "\ud83d\ude00";
        case "lone surrogates": return "\ud800x\udfff";
        case "true": return true;
        case "false": return false;
        case "null": return null;
        case "double": return 1.5;
        case "negative": return -2.25;
        case "zero": return 0.0;
        case "int": return 7;
        case "long": return 1234567890123L;
        case "byte": return (byte)200;
        case "decimal": return 2.5m;
        case "float": return 0.1f;
        case "sum": return 0.1 + 0.2;
        case "large": return 1e20;
        case "small": return 1e-5;
        case "17 digits": return 123456789012345678.0;
        case "largest double": return double.MaxValue;
        case "empty list": return new ArrayList();
        case "empty table": return new Hashtable();
        case "list": return List(1.0, "a", true, null, false);
        case "table": return Table("k", List(1.0, 2.0));
        case "nested": return List(Table("a", Table("b", new ArrayList())), List(List()));
        case "numeric key": return Table(1, "x");
        case "two members":
        {
            Hashtable table = Table("a", 1.0);
            table["b"] = 2.0;
            return table;
        }
        case "at the depth cap": return NestedLists(JsonCodec.MaxDepth);
        case "past the depth cap": return NestedLists(JsonCodec.MaxDepth + 1);
        case "object": return new object();
        case "digit character": return '5';
        case "letter character": return 'x';
        case "dictionary": return new Dictionary<string, object>();
        case "not a number": return double.NaN;
        case "infinity": return double.PositiveInfinity;
        case "unsupported deep in a table": return Table("a", List(List(1.0, new object())));
        case "unsupported table value": return Table("a", Table("b", new int[0]));
        case "list holding itself":
        {
            ArrayList list = List(1.0);
            list.Add(list);
            return list;
        }
        case "table holding itself":
        {
            Hashtable table = Table("a", 1.0);
            table["self"] = List(table);
            return table;
        }
        case "numbers":
            return List(1.5, -2.25, 1e20, 0.1 + 0.2, 1e-5, 7, 1000000, 0.1f, -0.5m);
        }
        throw new ArgumentException("no tree named " + name);
    }

    static ArrayList List(params object[] values) { return new ArrayList(values); }

    static Hashtable Table(object key, object value)
    {
        Hashtable table = new Hashtable();
        table[key] = value;
        return table;
    }

    static ArrayList NestedLists(int levels)
    {
        ArrayList outer = new ArrayList();
        ArrayList inner = outer;
        for (int level = 1; level < levels; ++level)
        {
            ArrayList next = new ArrayList();
            inner.Add(next);
            inner = next;
        }
        return outer;
    }

    // Encodes count random trees of the seed, decodes each text and compares
    // the trees; empty when all match, else the first tree that did not and
    // what came back. Numbers have at most 15 significant digits.
    public static string RoundTrip(int seed, int count)
    {
        Random random = new Random(seed);
        for (int tree = 0; tree < count; ++tree)
        {
            object value = RandomValue(random, 0);
            string mismatch = RoundTripOf(value);
            if (mismatch != null)
                return "tree " + tree + ": " + mismatch;
        }
        return "";
    }

    // The round trip of fixed trees: nesting at the cap, a table of many
    // members, every kind in one list.
    public static string RoundTripFixed()
    {
        Hashtable many = new Hashtable();
        for (int member = 0; member < 200; ++member)
            many["member " + member] = member * 0.5;
        object[] trees = {NestedLists(JsonCodec.MaxDepth), many,
                          List("text", -0.0, 2.2250738585073E-308, 123456789012345.0, 9.99999999999999E+307, true,
                               false, null,
                               new Hashtable(), new ArrayList(), "\ud83d\ude00\u0000\"\\")};
        foreach (object tree in trees)
        {
            string mismatch = RoundTripOf(tree);
            if (mismatch != null)
                return mismatch;
        }
        return "";
    }

    static string RoundTripOf(object value)
    {
        string json = JsonCodec.Encode(value);
        if (json == null)
            return "not encoded: " + Describe(value);
        object back = JsonCodec.Decode(json);
        if (!JsonCodec.LastDecodeSuccessful())
            return "not decoded at " + JsonCodec.GetLastErrorIndex() + ": " + json;
        string expected = Describe(value);
        string actual = Describe(back);
        return expected == actual ? null : expected + " came back as " + actual;
    }

    static object RandomValue(Random random, int depth)
    {
        switch (random.Next(depth < 6 ? 9 : 6))
        {
        case 0: return null;
        case 1: return random.Next(2) == 0;
        case 2: return RandomString(random);
        case 3: return (double)random.Next(-1000, 1000);
        case 4:
        case 5: return RandomNumber(random);
        case 6:
        case 7:
        {
            Hashtable table = new Hashtable();
            for (int member = random.Next(5); member > 0; --member)
                table[RandomString(random)] = RandomValue(random, depth + 1);
            return table;
        }
        default:
        {
            ArrayList list = new ArrayList();
            for (int element = random.Next(5); element > 0; --element)
                list.Add(RandomValue(random, depth + 1));
            return list;
        }
        }
    }

    // Up to 15 significant digits, in the normal range of a double. (Below
    // it, in the subnormal range, the runtime's parser can miss the nearest
    // double by one unit, so a subnormal's 15-digit text may read back as its
    // neighbour.)
    static double RandomNumber(Random random)
    {
        int digits = 1 + random.Next(15);
        StringBuilder text = new StringBuilder();
        if (random.Next(2) == 0)
            text.Append('-');
        text.Append((char)('1' + random.Next(9))).Append('.');
        for (int digit = 1; digit < digits; ++digit)
            text.Append((char)('0' + random.Next(10)));
        text.Append('E').Append(random.Next(-307, 308).ToString(CultureInfo.InvariantCulture));
        return double.Parse(text.ToString(), CultureInfo.InvariantCulture);
    }

    static readonly string Specials = "\"\\/\b\f\n\r\t\u0000\u001f\u007f\u00e9\u20ac\ud83d\ude00\udbff{}[],: ";

    static string RandomString(Random random)
    {
        StringBuilder text = new StringBuilder();
        for (int length = random.Next(12); length > 0; --length)
        {
            switch (random.Next(3))
            {
            case 0: text.Append((char)random.Next(' ', '~' + 1)); break;
            case 1: text.Append(Specials[random.Next(Specials.Length)]); break;
            default: text.Append((char)random.Next(0, 0x10000)); break;
            }
        }
        return text.ToString();
    }
}

// The codec's benchmark: service-sized replies of nested objects and arrays,
// decoded and encoded, beside a bare loop over the same characters that only
// classifies them as the reader does (whitespace, structural characters and
// quotation marks, number characters, keyword letters).
public static class JsonBench
{
    static string reply = "";
    static char[] characters = new char[0];
    static object tree;

    // A reply of about that many characters: a page of scores, each an
    // object with texts, numbers, a flag and a nested table of custom values.
    // Gives its length.
    public static int MakeReply(int size)
    {
        ArrayList scores = new ArrayList();
        Hashtable data = new Hashtable();
        data["scores"] = scores;
        Hashtable root = new Hashtable();
        root["status"] = 1.0;
        root["errorcode"] = 0.0;
        root["data"] = data;
        for (int score = 0; ; ++score)
        {
            Hashtable entry = new Hashtable();
            entry["name"] = "player%20" + score;
            entry["points"] = 1000.0 + score * 37;
            entry["rank"] = (double)(score + 1);
            entry["date"] = "2012-05-01 10:00:00";
            entry["submitted"] = score % 2 == 0;
            entry["ratio"] = 0.25 * score;
            Hashtable custom = new Hashtable();
            custom["level"] = "Level07";
            custom["stars"] = "3";
            entry["custom"] = custom;
            entry["tags"] = new ArrayList(new object[] {"a", "b", null});
            scores.Add(entry);
            data["total"] = (double)scores.Count;
            reply = JsonCodec.Encode(root);
            if (reply.Length >= size)
                break;
        }
        tree = root;
        characters = reply.ToCharArray();
        return reply.Length;
    }

    public static int Decode(int passes)
    {
        int members = 0;
        for (int pass = 0; pass < passes; ++pass)
            members += ((Hashtable)JsonCodec.Decode(reply)).Count;
        return members;
    }

    public static int Encode(int passes)
    {
        int length = 0;
        for (int pass = 0; pass < passes; ++pass)
            length += JsonCodec.Encode(tree).Length;
        return length;
    }

    // Counts the classes of the reply's characters.
    public static int Classify(int passes)
    {
        int counted = 0;
        for (int pass = 0; pass < passes; ++pass)
        {
            char[] json = characters;
            for (int index = 0; index < json.Length; ++index)
            {
                switch (json[index])
                {
                case ' ':
                case '\t':
                case '\n':
                case '\r':
                    counted += 1;
                    break;
                case '{':
                case '}':
                case '[':
                case ']':
                case ',':
                case ':':
                case '"':
                case '\\':
                    counted += 2;
                    break;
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
                case '-':
                case '+':
                case '.':
                case 'e':
                case 'E':
                    counted += 3;
                    break;
                case 't':
                case 'f':
                case 'n':
                    counted += 4;
                    break;
                }
            }
        }
        return counted;
    }
}
