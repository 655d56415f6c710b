using System;
using System.Collections;
using System.Collections.Generic;

// A service API of the client, created by ServiceClient.Initialize:
// player-made levels. Its request codes (derived from the API key by
// SetUpCodes, never kept in the clear, never logged) and its operations join
// through DeriveCodes and the rest of the class. The request routines the
// operations start are made by the Start... methods.
public partial class PlayerLevelApi : ServiceApiBase
{
    public const string RateKey = "rate";

    const string SectionText = "playerlevels";
    const string SaveText = "playerlevels.save";
    const string ListText = "playerlevels.list";
    const string LoadText = "playerlevels.load";
    const string RateText = "playerlevels.rate";

    public static string sectionCode;
    public static string saveCode;
    public static string listCode;
    public static string loadCode;
    public static string rateCode;

    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);

    static partial void DeriveCodes(string apiKey)
    {
        sectionCode = ServiceTexts.Code(SectionText, apiKey);
        saveCode = ServiceTexts.Code(SaveText, apiKey);
        listCode = ServiceTexts.Code(ListText, apiKey);
        loadCode = ServiceTexts.Code(LoadText, apiKey);
        rateCode = ServiceTexts.Code(RateText, apiKey);
    }

    // Stored under ServiceTexts.SaveKey.
    public void Save(PlayerLevel level) { StartSave(level); }

    // Stored under ServiceTexts.LoadKey.
    public void Load(string levelId) { StartLoad(levelId); }

    // Stored under ServiceTexts.ListKey.
    public void List(string mode, int page, int pageSize) { List(mode, page, pageSize, false, false); }

    public void List(string mode, int page, int pageSize, bool flag1, bool flag2)
    {
        List(mode, page, pageSize, flag1, flag2, null);
    }

    public void List(string mode, int page, int pageSize, bool flag1, bool flag2, IDictionary filters)
    {
        List(mode, page, pageSize, flag1, flag2, filters, DateTime.MinValue, DateTime.MaxValue);
    }

    public void List(string mode, int page, int pageSize, bool flag1, bool flag2, IDictionary filters,
                     DateTime earliest, DateTime latest)
    {
        StartList(mode, page, pageSize, flag1, flag2, ServiceTexts.TextDictionary(filters), earliest, latest);
    }

    // Stored under RateKey.
    public void Rate(string levelId, int rating) { StartRate(levelId, rating); }

    // Each creates its operation's request routine and starts it with
    // StartRoutine.
    partial void StartSave(PlayerLevel level);
    partial void StartLoad(string levelId);
    partial void StartList(string mode, int page, int pageSize, bool flag1, bool flag2,
                           Dictionary<string, string> filters, DateTime earliest, DateTime latest);
    partial void StartRate(string levelId, int rating);

    public void LogLevelEvent1(string levelId) { PlayLog log = Log(); if (log != null) log.PlayerLevelEvent1(levelId); }
    public void LogLevelEvent2(string levelId) { PlayLog log = Log(); if (log != null) log.PlayerLevelEvent2(levelId); }
    public void LogLevelEvent3(string levelId) { PlayLog log = Log(); if (log != null) log.PlayerLevelEvent3(levelId); }
    public void LogLevelEvent4(string levelId) { PlayLog log = Log(); if (log != null) log.PlayerLevelEvent4(levelId); }
    public void LogLevelEvent5(string levelId) { PlayLog log = Log(); if (log != null) log.PlayerLevelEvent5(levelId); }

    // The client's event log; null without a client.
    static PlayLog Log()
    {
        ServiceClient client = ServiceClient.instance;
        return client != null ? client.log : null;
    }
}
