// Fixtures of the data-store and player-level routine tests: the operations
// called by name with "|"-separated arguments on named records, the record
// the last save was handed, and the responses stored, described as text.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

public static class ServiceStoreChecks
{
    public const string Password = "pw-7Zq";

    // The record the last data-store save was handed.
    static DataStoreObject saved;

    public static void UseCodes()
    {
        DataStoreApi.sectionCode = "store-section";
        DataStoreApi.saveCode = "store-save";
        DataStoreApi.deleteCode = "store-delete";
        DataStoreApi.loadCode = "store-load";
        DataStoreApi.findCode = "store-find";
        PlayerLevelApi.sectionCode = "levels-section";
        PlayerLevelApi.saveCode = "levels-save";
        PlayerLevelApi.loadCode = "levels-load";
        PlayerLevelApi.listCode = "levels-list";
        PlayerLevelApi.rateCode = "levels-rate";
    }

    static DataStoreObject Target(string className, string id)
    {
        DataStoreObject target = new DataStoreObject();
        target.className = className;
        target.id = id;
        return target;
    }

    // "plain": class Save only; "full": id, password, two values and two
    // pointers.
    static DataStoreObject Record(string name)
    {
        DataStoreObject record = new DataStoreObject();
        record.className = "Save";
        if (name == "full")
        {
            record.id = "r1";
            record.password = Password;
            record.values["slot"] = "2";
            record.values["name"] = "Ann Lee";
            record.pointers.Add(new DataStorePointer("owner", Target("Player", "p1")));
            record.pointers.Add(new DataStorePointer("team", Target("Team", "t9")));
            record.serverDate1 = new DateTime(2020, 1, 1);
            record.serverDate2 = new DateTime(2020, 2, 2);
        }
        return record;
    }

    // order: "null" or the text; "full": two values and two pointers,
    // "plain": none; a third argument sets the limit.
    static DataStoreQuery Query(string[] a)
    {
        DataStoreQuery query = new DataStoreQuery();
        query.className = "Save";
        query.order = a[1] == "null" ? null : a[1];
        if (a[2] == "full")
        {
            query.values["lvl"] = "3";
            query.values["who"] = "Bo Li";
            query.pointers.Add(new DataStorePointer("owner", Target("Player", "p1")));
            query.pointers.Add(new DataStorePointer("team", Target("Team", "t9")));
        }
        if (a.Length > 3)
            query.limit = int.Parse(a[3], CultureInfo.InvariantCulture);
        return query;
    }

    // "none": no custom values; "two": two of them.
    static PlayerLevel Level(string name)
    {
        PlayerLevel level = new PlayerLevel();
        level.name = "Lv 1";
        level.data = "d1";
        level.extraText1 = "e1";
        level.extraText2 = "e2";
        if (name == "two")
        {
            level.SetCustomValue("a", "1");
            level.SetCustomValue("b", "x y");
        }
        return level;
    }

    static Dictionary<string, string> Filters(string text)
    {
        if (text == "null")
            return null;
        Dictionary<string, string> filters = new Dictionary<string, string>();
        foreach (string pair in text.Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries))
            filters[pair.Substring(0, pair.IndexOf('='))] = pair.Substring(pair.IndexOf('=') + 1);
        return filters;
    }

    static int Int(string text) { return int.Parse(text, CultureInfo.InvariantCulture); }
    static bool Flag(string text) { return text == "t"; }
    static DateTime Day(string text) { return DateTime.ParseExact(text, "yyyy-MM-dd", CultureInfo.InvariantCulture); }

    public static void Call(string operation)
    {
        string[] a = operation.Split('|');
        DataStoreApi store = ServiceClient.DataStore;
        PlayerLevelApi levels = ServiceClient.PlayerLevels;
        switch (a[0])
        {
            case "Save": saved = Record(a[1]); store.Save(saved); break;
            case "Delete": store.Delete(Record(a[1])); break;
            case "Load": store.Load(a[1], a[2]); break;
            case "Find": store.Find(Query(a)); break;
            case "LevelSave": levels.Save(Level(a[1])); break;
            case "LevelLoad": levels.Load(a[1]); break;
            case "LevelList":
                if (a.Length == 4) levels.List(a[1], Int(a[2]), Int(a[3]));
                else if (a.Length == 6) levels.List(a[1], Int(a[2]), Int(a[3]), Flag(a[4]), Flag(a[5]));
                else
                    levels.List(a[1], Int(a[2]), Int(a[3]), Flag(a[4]), Flag(a[5]), Filters(a[6]), Day(a[7]),
                                Day(a[8]));
                break;
            case "Rate": levels.Rate(a[1], Int(a[2])); break;
            default: throw new ArgumentException(a[0]);
        }
    }

    static string Text(string text) { return text ?? "null"; }

    static string Date(DateTime date) { return date.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture); }

    // The entries sorted by key.
    static string Table(Dictionary<string, string> table)
    {
        List<string> entries = new List<string>();
        foreach (KeyValuePair<string, string> entry in table)
            entries.Add(entry.Key + "=" + Text(entry.Value));
        entries.Sort(StringComparer.Ordinal);
        return "{" + string.Join(",", entries.ToArray()) + "}";
    }

    static string Describe(DataStoreObject record)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Text(record.id)).Append('|').Append(Text(record.className)).Append('|')
            .Append(Text(record.password)).Append("|d1=").Append(Date(record.serverDate1)).Append("|d2=")
            .Append(Date(record.serverDate2)).Append('|').Append(Table(record.values)).Append('|');
        foreach (DataStorePointer pointer in record.pointers)
            text.Append(pointer.fieldName).Append('>').Append(Text(pointer.targetObject.className)).Append(':')
                .Append(Text(pointer.targetObject.id)).Append(' ');
        return text.ToString().TrimEnd();
    }

    static string Describe(PlayerLevel level)
    {
        return Text(level.levelId) + "|" + Text(level.secondId) + "|" + Text(level.extraText1) + "|" +
               Text(level.extraText2) + "|" + Text(level.name) + "|" + Text(level.data) + "|" +
               Text(level.dateText) + "|" + Table(level.customData) + "|" +
               level.intValue1.ToString(CultureInfo.InvariantCulture) + "," +
               level.intValue2.ToString(CultureInfo.InvariantCulture) + "," +
               level.intValue3.ToString(CultureInfo.InvariantCulture) + "|" +
               level.doubleValue.ToString("R", CultureInfo.InvariantCulture) + "|" + Date(level.date);
    }

    // The record the last save was handed, and whether the stored save
    // response holds that very object.
    public static string Saved()
    {
        ServiceResponse response;
        bool same = ServiceClient.DataStore.responses.TryGetValue(ServiceTexts.SaveKey, out response) &&
                    response.dataObject == saved;
        return Describe(saved) + " same=" + (same ? "yes" : "no");
    }

    static ServiceApiBase Api(string api)
    {
        return api == "store" ? (ServiceApiBase)ServiceClient.DataStore : ServiceClient.PlayerLevels;
    }

    // The response stored under the key of "store" or "levels": "none", or
    // its outcome, code and total, then one line per record or level read.
    public static string Stored(string api, string key)
    {
        ServiceResponse response;
        if (!Api(api).responses.TryGetValue(key, out response))
            return "none";
        StringBuilder text = new StringBuilder();
        text.Append(response.success ? "ok" : "failed").Append(" code=")
            .Append(response.errorCode.ToString(CultureInfo.InvariantCulture)).Append(" total=")
            .Append(response.totalCount.ToString(CultureInfo.InvariantCulture));
        if (response.dataObject != null)
            text.Append("\nobject ").Append(Describe(response.dataObject));
        if (response.dataObjectList != null)
        {
            text.Append("\nobjects=").Append(response.dataObjectList.Count.ToString(CultureInfo.InvariantCulture));
            foreach (DataStoreObject record in response.dataObjectList)
                text.Append("\nobject ").Append(Describe(record));
        }
        text.Append(response.levelList == null ? "\nlevels=null" :
                    "\nlevels=" + response.levelList.Count.ToString(CultureInfo.InvariantCulture));
        if (response.levelList != null)
        {
            foreach (PlayerLevel level in response.levelList)
                text.Append("\nlevel ").Append(Describe(level));
        }
        if (response.values.Count > 0)
            text.Append("\nvalues ").Append(Table(response.values));
        return text.ToString();
    }

    public static void ClearStored()
    {
        ServiceClient.DataStore.responses.Clear();
        ServiceClient.PlayerLevels.responses.Clear();
    }
}
