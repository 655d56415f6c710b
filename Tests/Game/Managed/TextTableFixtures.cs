// Fixtures of the text table tests: lookups, draws from the message pools by
// rating, the table's shape, and a text-key label on a bitmap text.
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

public static class TextTableChecks
{
    public static string Lookup(string key) { return TextTable.Lookup(key); }

    public static string LookupNone() { return TextTable.Lookup(null); }

    // Draws count messages for the rating value: "<draws outside pool
    // number poolNumber> outside, <distinct messages> distinct".
    public static string Draw(int rating, int poolNumber, int count)
    {
        List<string> pool = Pool(poolNumber);
        Dictionary<string, bool> seen = new Dictionary<string, bool>();
        int outside = 0;
        for (int draw = 0; draw < count; ++draw)
        {
            string message = TextTable.RandomMessage((StarRating)rating);
            if (!pool.Contains(message))
                ++outside;
            seen[message] = true;
        }
        return outside + " outside, " + seen.Count + " distinct";
    }

    static List<string> Pool(int number)
    {
        switch (number)
        {
        case 1:
            return TextTable.messagePool1;
        case 2:
            return TextTable.messagePool2;
        case 3:
            return TextTable.messagePool3;
        default:
            return TextTable.messagePool4;
        }
    }

    // "<pool sizes> | <entries>: <keys in order, quoted>".
    public static string Shape()
    {
        StringBuilder keys = new StringBuilder();
        foreach (string key in TextTable.texts.Keys)
            keys.Append(keys.Length == 0 ? "" : " ").Append('"').Append(key).Append('"');
        return TextTable.messagePool1.Count + " " + TextTable.messagePool2.Count + " " + TextTable.messagePool3.Count +
               " " + TextTable.messagePool4.Count + " | " + TextTable.texts.Count + ": " + keys;
    }

    // Whether the one-star and no-star pools end with the same literal (the
    // same string object), and no other pool has it.
    public static bool SharedLastMessage()
    {
        string last = TextTable.messagePool3[TextTable.messagePool3.Count - 1];
        return object.ReferenceEquals(last, TextTable.messagePool4[TextTable.messagePool4.Count - 1]) &&
               TextTable.messagePool3.IndexOf(last) == TextTable.messagePool3.Count - 1 &&
               TextTable.messagePool4.IndexOf(last) == TextTable.messagePool4.Count - 1 &&
               !TextTable.messagePool1.Contains(last) && !TextTable.messagePool2.Contains(last);
    }

    static BitmapText label;

    // A text-key label of the key on a bitmap text of the test font (text
    // "old"), awake; it starts before the next frame.
    public static void MakeLabel(string key)
    {
        label = BitmapTextChecks.MakeLabel("Key Label", BitmapTextChecks.MakeFont("Font", false), 32, "old");
        TextKeyLabel keyLabel = label.gameObject.AddComponentOfType(typeof(TextKeyLabel)) as TextKeyLabel;
        keyLabel.key = key;
        label.gameObject.active = true;
    }

    // "<text> dirty <flags> quads <drawn characters>".
    public static string Label() { return label.text + " dirty " + label.dirty + " quads " + label.CountCharacters(); }
}
