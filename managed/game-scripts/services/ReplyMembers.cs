using System;
using System.Collections;

// Members of a decoded service reply object read by kind. Each gives false
// and a problem text for the log when the member is not of its kind; texts
// quoted from the reply are made loggable (ServiceRequest.LoggableText).
public static class ReplyMembers
{
    // A text member, null when missing.
    public static bool TryText(Hashtable json, string member, out string text, out string problem)
    {
        object value = json[member];
        text = value as string;
        problem = null;
        if (value != null && text == null)
            return Missing(member, "a text", out problem);
        return true;
    }

    // A number member through the saturating 32-bit conversion.
    public static bool TryInt(Hashtable json, string member, out int number, out string problem)
    {
        number = 0;
        problem = null;
        if (!(json[member] is double))
            return Missing(member, "a number", out problem);
        number = SaturatingConversion.ToInt32((double)json[member]);
        return true;
    }

    // A date member parsed by the current culture's rules; a missing,
    // mistyped or unparsable one is a problem.
    public static bool TryDate(Hashtable json, string member, out DateTime date, out string problem)
    {
        date = default(DateTime);
        problem = null;
        string text = json[member] as string;
        if (text == null)
            return Missing(member, "a text", out problem);
        if (DateTime.TryParse(text, out date))
            return true;
        problem = "Unreadable date in " + member + ": " + ServiceRequest.LoggableText(text);
        return false;
    }

    public static bool Missing(string member, string kind, out string problem)
    {
        problem = "Member " + member + " is missing or not " + kind + ".";
        return false;
    }
}
