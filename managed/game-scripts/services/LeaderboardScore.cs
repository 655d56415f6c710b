using System;
using System.Collections;
using System.Collections.Generic;

// A leaderboard entry as the leaderboard requests give it
// (ServiceResponse.scoreList). name, sourceText, points and customData are
// sent on save; a list reply fills name, points, date, dateText, rank,
// customData and, in a save-and-list reply, saveListFlag.
public partial class LeaderboardScore
{
    public string name;
    public string sourceText;
    // Carried by the record, sent and read by no request.
    public string unusedText;
    public string dateText = ServiceTexts.DefaultDateText;
    public Dictionary<string, string> customData = new Dictionary<string, string>();
    public long points;
    public DateTime date;
    public long rank;
    public bool saveListFlag;

    public void SetCustomValue(string name, string value)
    {
        customData[name] = value;
    }

    // Every entry of any dictionary, key and value by their text forms.
    public void SetCustomValues(IDictionary values)
    {
        ServiceTexts.CopyAsTexts(values, customData);
    }

    // A new hash map with the entries of customData.
    public Hashtable CustomValuesTable
    {
        get { return ServiceTexts.HashtableOf(customData); }
    }
}
