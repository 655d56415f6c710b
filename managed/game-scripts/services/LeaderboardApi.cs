using System;
using System.Collections;
using System.Collections.Generic;

// A service API of the client, created by ServiceClient.Initialize:
// leaderboards. Its request codes (derived from the API key by SetUpCodes,
// never kept in the clear, never logged) and its operations join through
// DeriveCodes and the rest of the class.
public partial class LeaderboardApi : ServiceApiBase
{
    // Where a page address carries a private board's id: after the query
    // marker, BoardParameter, up to ParameterSeparator or EndMarker.
    public const string QueryMarker = "?";
    public const string BoardParameter = "orvex_board=";
    public const string ParameterSeparator = "&";
    public const string EndMarker = "#";
    public const int PrivateIdLength = 24;

    const string SectionText = "leaderboards";
    const string CreatePrivateText = "leaderboards.createprivate";
    const string LoadPrivateText = "leaderboards.loadprivate";
    const string ListText = "leaderboards.list";
    const string SaveText = "leaderboards.save";
    const string SaveAndListText = "leaderboards.saveandlist";

    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);

    static partial void DeriveCodes(string apiKey)
    {
        sectionCode = ServiceTexts.Code(SectionText, apiKey);
        createPrivateCode = ServiceTexts.Code(CreatePrivateText, apiKey);
        loadPrivateCode = ServiceTexts.Code(LoadPrivateText, apiKey);
        listCode = ServiceTexts.Code(ListText, apiKey);
        saveCode = ServiceTexts.Code(SaveText, apiKey);
        saveAndListCode = ServiceTexts.Code(SaveAndListText, apiKey);
    }

    public void CreatePrivate(string table, bool flag, string pageText)
    {
        StartRoutine(new CreatePrivateRoutine(this, table, flag, pageText));
    }

    public void LoadPrivate(string boardId) { StartRoutine(new LoadPrivateRoutine(this, boardId)); }

    public void Save(string table, LeaderboardScore score, bool saveFlag1) { Save(table, score, saveFlag1, false, false); }

    public void Save(string table, LeaderboardScore score, bool saveFlag1, bool saveFlag2)
    {
        Save(table, score, saveFlag1, saveFlag2, false);
    }

    public void Save(string table, LeaderboardScore score, bool saveFlag1, bool saveFlag2, bool saveFlag3)
    {
        StartRoutine(new SaveRoutine(this, table, score, saveFlag1, saveFlag2, saveFlag3));
    }

    public void SaveAndList(string table, LeaderboardScore score, bool saveFlag1, string mode, int pageSize,
                            bool listFlag)
    {
        SaveAndList(table, score, saveFlag1, mode, pageSize, listFlag, false, false, null);
    }

    public void SaveAndList(string table, LeaderboardScore score, bool saveFlag1, string mode, int pageSize,
                            bool listFlag, bool saveFlag2, bool saveFlag3)
    {
        SaveAndList(table, score, saveFlag1, mode, pageSize, listFlag, saveFlag2, saveFlag3, null);
    }

    public void SaveAndList(string table, LeaderboardScore score, bool saveFlag1, string mode, int pageSize,
                            bool listFlag, bool saveFlag2, bool saveFlag3, IDictionary filters)
    {
        StartRoutine(new SaveAndListRoutine(this, table, score, saveFlag1, mode, pageSize, listFlag, saveFlag2,
                                            saveFlag3, ServiceTexts.TextDictionary(filters)));
    }

    public void List(string table, bool listFlag, string mode, int page, int pageSize)
    {
        List(table, listFlag, mode, page, pageSize, false, null, null);
    }

    public void List(string table, bool listFlag, string mode, int page, int pageSize, bool friends)
    {
        List(table, listFlag, mode, page, pageSize, friends, null, null);
    }

    public void List(string table, bool listFlag, string mode, int page, int pageSize, bool friends,
                     IDictionary filters)
    {
        List(table, listFlag, mode, page, pageSize, friends, filters, null);
    }

    public void List(string table, bool listFlag, string mode, int page, int pageSize, bool friends,
                     IDictionary filters, string[] friendIds)
    {
        StartRoutine(new ListRoutine(this, table, listFlag, mode, page, pageSize, friends,
                                     ServiceTexts.TextDictionary(filters), friendIds));
    }

    // The private board id the client's page address carries: exactly
    // PrivateIdLength characters, else null (also without a client).
    public static string PrivateIdFromPage()
    {
        ServiceClient client = ServiceClient.instance;
        if (client == null)
            return null;
        string page = client.pageAddress;
        if (page == null || page.IndexOf(QueryMarker, StringComparison.Ordinal) < 0)
            return null;
        int board = page.IndexOf(BoardParameter, StringComparison.Ordinal);
        if (board < 0)
            return null;
        string id = page.Substring(board + BoardParameter.Length);
        id = CutAt(id, ParameterSeparator);
        id = CutAt(id, EndMarker);
        return id.Length == PrivateIdLength ? id : null;
    }

    static string CutAt(string text, string marker)
    {
        int at = text.IndexOf(marker, StringComparison.Ordinal);
        return at < 0 ? text : text.Substring(0, at);
    }
}
