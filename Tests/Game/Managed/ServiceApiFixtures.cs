// Fixtures of the service API tests: the API classes' operations called by
// name with "|"-separated arguments, the request codes, the records and
// their helpers described as text, the private board id of a page, links
// opened, and the stored leaderboard pages described.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;
using OrvexEngine;

public static class ServiceApiChecks
{
    // Whether the enumerator of the last RecordingTable handed to an
    // operation was disposed of.
    static bool filtersDisposed;

    // A table whose enumerator notes its disposal.
    sealed class RecordingTable : Hashtable
    {
        public override IDictionaryEnumerator GetEnumerator() { return new Recording(base.GetEnumerator()); }

        sealed class Recording : IDictionaryEnumerator, IDisposable
        {
            readonly IDictionaryEnumerator inner;
            public Recording(IDictionaryEnumerator inner) { this.inner = inner; }
            public DictionaryEntry Entry { get { return inner.Entry; } }
            public object Key { get { return inner.Key; } }
            public object Value { get { return inner.Value; } }
            public object Current { get { return inner.Current; } }
            public bool MoveNext() { return inner.MoveNext(); }
            public void Reset() { inner.Reset(); }
            public void Dispose() { filtersDisposed = true; }
        }
    }

    // Every request code, "class.field=code" per line, in the classes' order.
    public static string Codes()
    {
        StringBuilder codes = new StringBuilder();
        foreach (Type api in new[] { typeof(PlayStatsApi), typeof(GameVarsApi), typeof(LookupApi),
                                     typeof(LeaderboardApi), typeof(DataStoreApi), typeof(PlayerLevelApi) })
        {
            List<string> fields = new List<string>();
            foreach (System.Reflection.FieldInfo field in api.GetFields())
            {
                if (field.IsStatic && !field.IsLiteral && field.FieldType == typeof(string))
                    fields.Add(api.Name + "." + field.Name + "=" + field.GetValue(null));
            }
            fields.Sort(StringComparer.Ordinal);
            foreach (string field in fields)
                codes.Append(field).Append('\n');
        }
        return codes.ToString();
    }

    // Readable request codes in place of the derived ones (the routine
    // tests' and the rest): "<class>-<code>".
    public static void UseCodes()
    {
        ServiceRoutineChecks.UseCodes();
        PlayStatsApi.viewsCode = "stats-views";
        PlayStatsApi.playsCode = "stats-plays";
        PlayStatsApi.playTimeCode = "stats-playtime";
        PlayStatsApi.customMetricCode = "stats-custom";
        PlayStatsApi.levelCounterCode = "stats-counter";
        PlayStatsApi.levelRangedCode = "stats-ranged";
        PlayStatsApi.levelAverageCode = "stats-average";
        LeaderboardApi.saveCode = "board-save";
        LeaderboardApi.saveAndListCode = "board-saveandlist";
        LeaderboardApi.listCode = "board-list";
    }

    // Scores by letter: A without source or custom fields, B with an empty
    // source and one field, C with a source and three fields.
    static LeaderboardScore Score(string letter)
    {
        LeaderboardScore score = new LeaderboardScore();
        switch (letter)
        {
            case "A": score.name = "Ann Lee"; score.points = 1234; break;
            case "B":
                score.name = "Bo";
                score.points = -5;
                score.sourceText = "";
                score.SetCustomValue("lap", "1");
                break;
            default:
                score.name = "Cy";
                score.points = 9000000000;
                score.sourceText = "web/kit";
                score.SetCustomValue("a", "1");
                score.SetCustomValue("b", "x y");
                score.SetCustomValue("c", "3");
                break;
        }
        return score;
    }

    // "null", "" (empty), "mixed" (integer keys, double values, enumerator
    // disposal noted) or "k=v,k=v".
    static IDictionary Filters(string text)
    {
        if (text == "null")
            return null;
        if (text == "mixed")
        {
            RecordingTable mixed = new RecordingTable();
            mixed[7] = 2.5;
            return mixed;
        }
        Dictionary<string, string> filters = new Dictionary<string, string>();
        foreach (string pair in text.Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries))
            filters[pair.Substring(0, pair.IndexOf('='))] = pair.Substring(pair.IndexOf('=') + 1);
        return filters;
    }

    static string[] Ids(string text)
    {
        if (text == "null")
            return null;
        return text.Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries);
    }

    static int Int(string text) { return int.Parse(text, CultureInfo.InvariantCulture); }
    static bool Flag(string text) { return text == "t"; }

    // One operation of an API object of the client: name, then arguments
    // separated by "|"; the argument count picks the overload.
    public static void Call(string operation)
    {
        string[] a = operation.Split('|');
        int n = a.Length - 1;
        PlayStatsApi stats = ServiceClient.Stats;
        LeaderboardApi boards = ServiceClient.Leaderboards;
        switch (a[0])
        {
            case "Views": if (n == 0) stats.Views(); else stats.Views(Int(a[1]), Int(a[2]), Int(a[3])); break;
            case "Plays": if (n == 0) stats.Plays(); else stats.Plays(Int(a[1]), Int(a[2]), Int(a[3])); break;
            case "PlayTime": if (n == 0) stats.PlayTime(); else stats.PlayTime(Int(a[1]), Int(a[2]), Int(a[3])); break;
            case "CustomMetric":
                if (n == 1) stats.CustomMetric(a[1]); else stats.CustomMetric(a[1], Int(a[2]), Int(a[3]), Int(a[4]));
                break;
            case "LevelCounterMetric":
                if (n == 2) stats.LevelCounterMetric(a[1], a[2]);
                else stats.LevelCounterMetric(a[1], a[2], Int(a[3]), Int(a[4]), Int(a[5]));
                break;
            case "LevelCounterMetricInt":
                if (n == 2) stats.LevelCounterMetric(a[1], Int(a[2]));
                else stats.LevelCounterMetric(a[1], Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]));
                break;
            case "LevelRangedMetric":
                if (n == 2) stats.LevelRangedMetric(a[1], a[2]);
                else stats.LevelRangedMetric(a[1], a[2], Int(a[3]), Int(a[4]), Int(a[5]));
                break;
            case "LevelRangedMetricInt":
                if (n == 2) stats.LevelRangedMetric(a[1], Int(a[2]));
                else stats.LevelRangedMetric(a[1], Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]));
                break;
            case "LevelAverageMetric":
                if (n == 2) stats.LevelAverageMetric(a[1], a[2]);
                else stats.LevelAverageMetric(a[1], a[2], Int(a[3]), Int(a[4]), Int(a[5]));
                break;
            case "LevelAverageMetricInt":
                if (n == 2) stats.LevelAverageMetric(a[1], Int(a[2]));
                else stats.LevelAverageMetric(a[1], Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]));
                break;
            case "LoadAll": ServiceClient.GameVars.LoadAll(); break;
            case "LoadOne": ServiceClient.GameVars.LoadOne(a[1]); break;
            case "Lookup": ServiceClient.Lookup.Lookup(); break;
            case "CreatePrivate": boards.CreatePrivate(a[1], Flag(a[2]), a[3]); break;
            case "LoadPrivate": boards.LoadPrivate(a[1]); break;
            case "Save":
                if (n == 3) boards.Save(a[1], Score(a[2]), Flag(a[3]));
                else if (n == 4) boards.Save(a[1], Score(a[2]), Flag(a[3]), Flag(a[4]));
                else boards.Save(a[1], Score(a[2]), Flag(a[3]), Flag(a[4]), Flag(a[5]));
                break;
            case "SaveAndList":
                if (n == 6) boards.SaveAndList(a[1], Score(a[2]), Flag(a[3]), a[4], Int(a[5]), Flag(a[6]));
                else if (n == 8)
                    boards.SaveAndList(a[1], Score(a[2]), Flag(a[3]), a[4], Int(a[5]), Flag(a[6]), Flag(a[7]),
                                       Flag(a[8]));
                else
                    boards.SaveAndList(a[1], Score(a[2]), Flag(a[3]), a[4], Int(a[5]), Flag(a[6]), Flag(a[7]),
                                       Flag(a[8]), Filters(a[9]));
                break;
            case "List":
                if (n == 5) boards.List(a[1], Flag(a[2]), a[3], Int(a[4]), Int(a[5]));
                else if (n == 6) boards.List(a[1], Flag(a[2]), a[3], Int(a[4]), Int(a[5]), Flag(a[6]));
                else if (n == 7) boards.List(a[1], Flag(a[2]), a[3], Int(a[4]), Int(a[5]), Flag(a[6]), Filters(a[7]));
                else
                    boards.List(a[1], Flag(a[2]), a[3], Int(a[4]), Int(a[5]), Flag(a[6]), Filters(a[7]), Ids(a[8]));
                break;
            case "LogLevelEvents":
                PlayerLevelApi levels = ServiceClient.PlayerLevels;
                levels.LogLevelEvent1(a[1]);
                levels.LogLevelEvent2(a[1]);
                levels.LogLevelEvent3(a[1]);
                levels.LogLevelEvent4(a[1]);
                levels.LogLevelEvent5(a[1]);
                break;
            default: throw new ArgumentException(a[0]);
        }
    }

    public static bool FiltersDisposed() { return filtersDisposed; }

    // Points the client's requests at another service address.
    public static void UseApiAddress(string address) { ServiceRequest.apiAddress = address; }

    public static void RestoreAddresses() { ServiceRequest.SetUpAddresses(); }

    public static void UsePageAddress(string page) { ServiceClient.instance.pageAddress = page; }

    public static string PrivateId() { return LeaderboardApi.PrivateIdFromPage() ?? "null"; }

    // A culture of the invariant one's kind that writes dates day first:
    // dd.MM.yyyy.
    public static void UseDayFirstDates()
    {
        CultureInfo culture = (CultureInfo)CultureInfo.InvariantCulture.Clone();
        culture.DateTimeFormat.ShortDatePattern = "dd.MM.yyyy";
        culture.DateTimeFormat.DateSeparator = ".";
        Thread.CurrentThread.CurrentCulture = culture;
    }

    static string Text(string text) { return text ?? "null"; }

    static string Table(IDictionary table)
    {
        List<string> entries = new List<string>();
        foreach (DictionaryEntry entry in table)
            entries.Add(entry.Key + "=" + Text(entry.Value as string));
        entries.Sort(StringComparer.Ordinal);
        return "{" + string.Join(",", entries.ToArray()) + "}";
    }

    static string Date(DateTime date) { return date.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture); }

    // Every record's fields as a fresh record has them, one record per line.
    public static string RecordDefaults()
    {
        DataStoreObject record = new DataStoreObject();
        DataStoreQuery query = new DataStoreQuery();
        PlayerLevel level = new PlayerLevel();
        LeaderboardScore score = new LeaderboardScore();
        DataStorePointer pointer = new DataStorePointer("owner", record);
        return "object id=" + Text(record.id) + " className=" + Text(record.className) + " pointers=" +
               record.pointers.Count + " values=" + Table(record.values) + " password=" + Text(record.password) +
               " dates=" + Date(record.serverDate1) + "," + Date(record.serverDate2) + "\n" +
               "pointer fieldName=" + pointer.fieldName + " target=" + (pointer.targetObject == record) + "\n" +
               "query className=" + Text(query.className) + " pointers=" + query.pointers.Count + " values=" +
               Table(query.values) + " order=" + Text(query.order) + " limit=" + query.limit + "\n" +
               "level levelId=" + Text(level.levelId) + " secondId='" + level.secondId + "' extraText1='" +
               level.extraText1 + "' extraText2='" + level.extraText2 + "' name=" + Text(level.name) + " data=" +
               Text(level.data) + " dateText=" + level.dateText + " customData=" + Table(level.customData) +
               " ints=" + level.intValue1 + "," + level.intValue2 + "," + level.intValue3 + " double=" +
               level.doubleValue.ToString(CultureInfo.InvariantCulture) + " date=" + Date(level.date) + "\n" +
               "score name=" + Text(score.name) + " sourceText=" + Text(score.sourceText) + " unusedText=" +
               Text(score.unusedText) + " dateText=" + score.dateText + " customData=" + Table(score.customData) +
               " points=" + score.points + " date=" + Date(score.date) + " rank=" + score.rank + " saveListFlag=" +
               score.saveListFlag;
    }

    // SetCustomValue, SetCustomValues from a table of mixed kinds and
    // CustomValuesTable on both records: the tables, and whether the hash
    // maps are new ones that later changes do not reach.
    public static string CustomValues()
    {
        Hashtable mixed = new Hashtable();
        mixed[3] = 1.5;
        mixed["flag"] = true;
        mixed[7L] = "seven";
        mixed["none"] = null;
        PlayerLevel level = new PlayerLevel();
        LeaderboardScore score = new LeaderboardScore();
        level.SetCustomValue("kept", "k");
        score.SetCustomValue("kept", "k");
        level.SetCustomValues(mixed);
        score.SetCustomValues(mixed);
        Hashtable levelTable = level.CustomValuesTable;
        Hashtable scoreTable = score.CustomValuesTable;
        bool fresh = levelTable != level.CustomValuesTable && scoreTable != score.CustomValuesTable;
        level.SetCustomValue("later", "l");
        score.SetCustomValue("later", "l");
        return Table(level.customData) + " " + Table(score.customData) + " " + Table(levelTable) + " " +
               Table(scoreTable) + " fresh=" + (fresh && !levelTable.ContainsKey("later") &&
                                               !scoreTable.ContainsKey("later"));
    }

    public static string Thumbnail(string levelId)
    {
        PlayerLevel level = new PlayerLevel();
        level.levelId = levelId;
        return Text(level.ThumbnailAddress);
    }

    // The parameters of a record with two values and two pointers (the
    // second without id), "name=value" in order, separated by "&".
    public static string ObjectParameters()
    {
        DataStoreObject owner = new DataStoreObject();
        owner.className = "Player";
        owner.id = "p1";
        DataStoreObject team = new DataStoreObject();
        team.className = "Team";
        DataStoreObject record = new DataStoreObject();
        record.className = "Save";
        record.values["slot"] = "2";
        record.values["name"] = "Ann";
        record.pointers.Add(new DataStorePointer("owner", owner));
        record.pointers.Add(new DataStorePointer("team", team));
        List<string> items = new List<string>();
        foreach (KeyValuePair<string, string> parameter in DataStoreApi.ObjectParameters(record))
            items.Add(parameter.Key + "=" + Text(parameter.Value));
        return string.Join("&", items.ToArray());
    }

    public static bool Open(string address, string name, string group)
    {
        return ServiceClient.Links.Open(address, name, group);
    }

    public static bool OpenNothing() { return ServiceClient.Links.Open(null, "store", "menu"); }

    public static string ClickedKeys() { return string.Join(" ", ServiceClient.Links.clickedKeys.ToArray()); }

    // The page stored under the key of the leaderboard API: "none", or the
    // response's outcome, total and every score on a line of its own.
    public static string StoredPage(string key)
    {
        ServiceResponse response;
        if (!ServiceClient.Leaderboards.responses.TryGetValue(key, out response))
            return "none";
        StringBuilder page = new StringBuilder();
        page.Append("success=").Append(response.success ? "true" : "false").Append(" code=")
            .Append(response.errorCode.ToString(CultureInfo.InvariantCulture)).Append(" total=")
            .Append(response.totalCount.ToString(CultureInfo.InvariantCulture)).Append(" scores=")
            .Append(response.scoreList == null ? "null" : response.scoreList.Count.ToString(CultureInfo.InvariantCulture));
        if (response.scoreList != null && response.scoreList.Count <= 10)
        {
            foreach (LeaderboardScore score in response.scoreList)
                page.Append('\n').Append(score.name).Append('|').Append(score.points.ToString(CultureInfo.InvariantCulture))
                    .Append('|').Append(Date(score.date)).Append('|').Append(score.dateText).Append('|')
                    .Append(score.rank.ToString(CultureInfo.InvariantCulture)).Append('|')
                    .Append(score.saveListFlag ? "flag" : "-").Append('|').Append(Table(score.customData));
        }
        return page.ToString();
    }

    // Forgets the pages stored so far.
    public static void ClearStored() { ServiceClient.Leaderboards.responses.Clear(); }

    // A list reply of count scores named s0, s1, ... with every member.
    public static string LargePage(int count)
    {
        StringBuilder reply = new StringBuilder("{\"status\":1,\"errorcode\":0,\"data\":{\"total\":");
        reply.Append(count.ToString(CultureInfo.InvariantCulture)).Append(",\"scores\":[");
        for (int index = 0; index < count; ++index)
        {
            if (index > 0)
                reply.Append(',');
            reply.Append("{\"name\":\"s").Append(index.ToString(CultureInfo.InvariantCulture))
                .Append("\",\"points\":").Append(index.ToString(CultureInfo.InvariantCulture))
                .Append(",\"date\":\"2026-12-16 17:30:00\",\"rdate\":\"today\",\"rank\":")
                .Append((index + 1).ToString(CultureInfo.InvariantCulture)).Append(",\"fields\":{\"k\":\"v\"}}");
        }
        return reply.Append("]}}").ToString();
    }

    // The last and the first score of the stored page, as StoredPage writes one.
    public static string Ends(string key)
    {
        List<LeaderboardScore> scores = ServiceClient.Leaderboards.responses[key].scoreList;
        LeaderboardScore last = scores[scores.Count - 1];
        return scores[0].name + " " + last.name + "|" + last.points.ToString(CultureInfo.InvariantCulture) + "|" +
               last.rank.ToString(CultureInfo.InvariantCulture) + "|" + Table(last.customData);
    }

    // The error code of the response stored under the key in the API object
    // the operation belongs to; "none" when none is stored.
    public static string StoredCode(string operation, string key)
    {
        string name = operation.Split('|')[0];
        ServiceApiBase api = ServiceClient.Leaderboards;
        if (name.StartsWith("View") || name.StartsWith("Play") || name.StartsWith("Custom") || name.StartsWith("Level"))
            api = ServiceClient.Stats;
        else if (name.StartsWith("Load") && name != "LoadPrivate")
            api = ServiceClient.GameVars;
        else if (name == "Lookup")
            api = ServiceClient.Lookup;
        ServiceResponse response;
        if (!api.responses.TryGetValue(key, out response))
            return "none";
        return response.errorCode.ToString(CultureInfo.InvariantCulture);
    }
}
