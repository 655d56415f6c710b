using System.Collections;
using System.Globalization;
using System.Text;
using OrvexEngine;

public static partial class ServiceRequest
{
    // Outside text quoted in a log line is cut at this many characters.
    public const int LoggedTextLimit = 1024;
    const char ControlReplacement = '?';
    const string NotAnObjectLine = "A service reply holds no object of named values; nothing is stored.";
    const string NotATextLinePrefix = "A service reply's value is not a text; nothing is stored. Name: ";

    // The named values of a successful reply: every member of jsonObject, in
    // its enumeration order, key and value URL-unescaped into values (a
    // repeated unescaped key keeps the later value). A missing object or a
    // value that is not a text stops the step with a log line: false, and the
    // routine stores nothing.
    public static bool ReadNamedValues(ServiceResponse response)
    {
        if (response.jsonObject == null)
        {
            Debug.Write(NotAnObjectLine);
            return false;
        }
        foreach (DictionaryEntry entry in response.jsonObject)
        {
            string key = entry.Key as string;
            string value = entry.Value as string;
            if (key == null || value == null)
            {
                Debug.Write(NotATextLinePrefix + LoggableText(entry.Key as string));
                return false;
            }
            response.values[WWW.UnescapeText(key)] = WWW.UnescapeText(value);
        }
        return true;
    }

    // Outside text made safe to quote in a log line: cut at LoggedTextLimit
    // characters (never inside a surrogate pair), with every control
    // character and line or paragraph separator replaced, so that it can
    // neither forge lines nor flood the log.
    public static string LoggableText(string text)
    {
        if (text == null)
            return "null";
        int length = text.Length;
        if (length > LoggedTextLimit)
            length = char.IsHighSurrogate(text[LoggedTextLimit - 1]) ? LoggedTextLimit - 1 : LoggedTextLimit;
        StringBuilder safe = new StringBuilder(length);
        for (int index = 0; index < length; ++index)
        {
            char character = text[index];
            bool breaking = char.IsControl(character) || character == '\u2028' || character == '\u2029';
            safe.Append(breaking ? ControlReplacement : character);
        }
        return safe.ToString();
    }
}
