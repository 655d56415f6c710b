using System;
using System.Collections;
using System.Collections.Generic;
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

    public const string ScoresMember = "scores";
    public const string TotalMember = "total";
    public const string PointsMember = "points";
    public const string RankMember = "rank";
    public const string SubmittedMember = "submitted";
    // The text form that sets saveListFlag: what JsonCodec writes for true.
    public const string SubmittedKeyword = "true";
    const string ScoreListLinePrefix = "A service reply's score list cannot be read; nothing is stored. ";

    // A page of scores of a successful reply: scoreList (every entry of the
    // scores array, in order) and totalCount. Names, date texts and custom
    // values are URL-unescaped; numbers go through the saturating
    // conversions (points and total to 32 bits, then widened); the date is
    // parsed as the current culture writes dates. With readSubmitted, an
    // entry whose submitted member's text form is SubmittedKeyword sets
    // saveListFlag (a JSON string, never the JSON boolean). A missing or
    // mistyped member, a null submitted member or an unparsable date stops
    // the step with a log line: false, and nothing is set.
    public static bool ReadScoreList(ServiceResponse response, bool readSubmitted)
    {
        string problem;
        List<LeaderboardScore> scores;
        long total;
        if (!TryReadScores(response.jsonObject, readSubmitted, out scores, out total, out problem))
        {
            Debug.Write(ScoreListLinePrefix + problem);
            return false;
        }
        response.scoreList = scores;
        response.totalCount = total;
        return true;
    }

    static bool TryReadScores(Hashtable data, bool readSubmitted, out List<LeaderboardScore> scores, out long total,
                              out string problem)
    {
        scores = null;
        total = 0;
        problem = null;
        if (data == null)
        {
            problem = "The reply holds no object.";
            return false;
        }
        ArrayList entries = data[ScoresMember] as ArrayList;
        if (entries == null)
            return Missing(ScoresMember, "an array", out problem);
        if (!(data[TotalMember] is double))
            return Missing(TotalMember, "a number", out problem);
        total = SaturatingConversion.ToInt32((double)data[TotalMember]);
        List<LeaderboardScore> read = new List<LeaderboardScore>(entries.Count);
        foreach (object item in entries)
        {
            Hashtable entry = item as Hashtable;
            if (entry == null)
                return Missing(ScoresMember, "an array of objects", out problem);
            string name = entry[ServiceTexts.NameMember] as string;
            string dateText = entry[ServiceTexts.DateTextMember] as string;
            string date = entry[ServiceTexts.DateMember] as string;
            if (name == null)
                return Missing(ServiceTexts.NameMember, "a text", out problem);
            if (dateText == null)
                return Missing(ServiceTexts.DateTextMember, "a text", out problem);
            if (date == null)
                return Missing(ServiceTexts.DateMember, "a text", out problem);
            if (!(entry[PointsMember] is double))
                return Missing(PointsMember, "a number", out problem);
            if (!(entry[RankMember] is double))
                return Missing(RankMember, "a number", out problem);
            LeaderboardScore score = new LeaderboardScore();
            score.name = WWW.UnescapeText(name);
            score.points = SaturatingConversion.ToInt32((double)entry[PointsMember]);
            if (!DateTime.TryParse(date, out score.date))
            {
                problem = "Unreadable date: " + LoggableText(date);
                return false;
            }
            score.dateText = WWW.UnescapeText(dateText);
            score.rank = SaturatingConversion.ToInt64((double)entry[RankMember]);
            if (readSubmitted && entry.ContainsKey(SubmittedMember))
            {
                object submitted = entry[SubmittedMember];
                if (submitted == null)
                {
                    problem = "Member " + SubmittedMember + " is null.";
                    return false;
                }
                score.saveListFlag = string.Equals(submitted.ToString(), SubmittedKeyword, StringComparison.Ordinal);
            }
            if (entry.ContainsKey(ServiceTexts.CustomMember))
            {
                Hashtable custom = entry[ServiceTexts.CustomMember] as Hashtable;
                if (custom == null)
                    return Missing(ServiceTexts.CustomMember, "an object", out problem);
                foreach (DictionaryEntry field in custom)
                {
                    string value = field.Value as string;
                    if (value == null)
                        return Missing(ServiceTexts.CustomMember + "." + LoggableText(field.Key as string), "a text",
                                       out problem);
                    score.customData[(string)field.Key] = WWW.UnescapeText(value);
                }
            }
            read.Add(score);
        }
        scores = read;
        return true;
    }

    static bool Missing(string member, string kind, out string problem)
    {
        problem = "Member " + member + " is missing or not " + kind + ".";
        return false;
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
