using System;
using System.Collections;
using System.Collections.Generic;

// Fixed texts that several types of the client share: the flag markers of
// every request routine, the result keys used by more than one API class
// (each API object keeps its own response table, so equal keys never meet),
// the reply members the score and player-level replies name alike, and the
// date text of a record no reply has filled.
public static class ServiceTexts
{
    public const string TrueMarker = "y";
    public const string FalseMarker = "n";
    public const string LoadKey = "load";
    public const string SaveKey = "save";
    public const string ListKey = "list";

    public const string NameMember = "name";
    public const string DateMember = "date";
    public const string DateTextMember = "rdate";
    public const string CustomMember = "fields";

    public const string DefaultDateText = "Just now";

    // The marker a flag is sent as.
    public static string Marker(bool flag) { return flag ? TrueMarker : FalseMarker; }

    // Copies every entry of any dictionary into target, key and value by
    // their text forms (a null value stays null), then disposes of the
    // source's enumerator. A null source copies nothing.
    public static void CopyAsTexts(IDictionary source, IDictionary<string, string> target)
    {
        if (source == null)
            return;
        IDictionaryEnumerator entries = source.GetEnumerator();
        try
        {
            while (entries.MoveNext())
                target[entries.Key.ToString()] = entries.Value == null ? null : entries.Value.ToString();
        }
        finally
        {
            IDisposable disposable = entries as IDisposable;
            if (disposable != null)
                disposable.Dispose();
        }
    }

    // A new text-to-text dictionary with the entries of any dictionary, by
    // their text forms (empty for null).
    public static Dictionary<string, string> TextDictionary(IDictionary source)
    {
        Dictionary<string, string> copy = new Dictionary<string, string>();
        CopyAsTexts(source, copy);
        return copy;
    }

    // A new hash map with the entries of a text table.
    public static Hashtable HashtableOf(Dictionary<string, string> table)
    {
        Hashtable copy = new Hashtable();
        foreach (KeyValuePair<string, string> entry in table)
            copy[entry.Key] = entry.Value;
        return copy;
    }

    // The request code of one fixed text: the digest of the text followed by
    // the API key. Neither the key nor the code is ever logged.
    public static string Code(string fixedText, string apiKey)
    {
        return HashText.Md5Hex(fixedText + apiKey);
    }
}
