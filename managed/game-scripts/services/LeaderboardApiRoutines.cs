using System.Collections.Generic;
using System.Globalization;

public partial class LeaderboardApi
{
    public const string CreatePrivateKey = "createprivate";
    public const string LoadPrivateKey = "loadprivate";
    public const string TableField = "table";
    public const string FlagAField = "flag";
    public const string PageTextField = "pagetext";
    public const string BoardIdField = "boardid";

    // The request codes, derived from the API key by DeriveCodes.
    public static string sectionCode;
    public static string createPrivateCode;
    public static string loadPrivateCode;

    // Creates a private board: table, flag (as a marker) and page text, in
    // that order; stored under CreatePrivateKey.
    public sealed class CreatePrivateRoutine : NamedValuesRoutine
    {
        readonly string table;
        readonly bool flag;
        readonly string pageText;

        public CreatePrivateRoutine(ServiceApiBase api, string table, bool flag, string pageText) : base(api)
        {
            this.table = table;
            this.flag = flag;
            this.pageText = pageText;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return createPrivateCode; } }
        protected override string ResultKey { get { return CreatePrivateKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[TableField] = table;
            parameters[FlagAField] = ServiceTexts.Marker(flag);
            parameters[PageTextField] = pageText;
            return parameters;
        }
    }

    // Loads a private board by id; stored under LoadPrivateKey.
    public sealed class LoadPrivateRoutine : NamedValuesRoutine
    {
        readonly string boardId;

        public LoadPrivateRoutine(ServiceApiBase api, string boardId) : base(api)
        {
            this.boardId = boardId;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return loadPrivateCode; } }
        protected override string ResultKey { get { return LoadPrivateKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[BoardIdField] = boardId;
            return parameters;
        }
    }
}

public partial class LeaderboardApi
{
    public const string SaveAndListKey = "saveandlist";
    public const string PointsField = "points";
    public const string FlagBField = "flagb";
    public const string FlagCField = "flagc";
    public const string FlagDField = "flagd";
    public const string CheckField = "check";
    public const string CustomCountField = "customcount";
    public const string SecondCustomCountField = "numfields";
    public const string SourceField = "source";
    public const string PageAddressField = "url";
    public const string CustomNamePrefix = "ckey";
    public const string CustomValuePrefix = "cvalue";
    public const string PageSizeField = "perpage";
    public const string PageField = "page";
    public const string ModeField = "mode";
    public const string ListFilterCountField = "numfilters";
    public const string ListFilterNamePrefix = "lkey";
    public const string ListFilterValuePrefix = "lvalue";
    public const string FilterCountField = "filters";
    public const string FriendsField = "friendslist";
    public const string FriendsSeparator = ",";

    public static string listCode;
    public static string saveCode;
    public static string saveAndListCode;

    // The score check: the digest of the page address followed by the points
    // in decimal.
    public static string ScoreCheck(string pageAddress, long points)
    {
        return HashText.Md5Hex(pageAddress + Decimal(points));
    }

    static string Decimal(long value) { return value.ToString(CultureInfo.InvariantCulture); }

    // name0=key0, value0=value0, ... in the table's order.
    internal static void AddIndexed(Dictionary<string, string> parameters, string namePrefix, string valuePrefix,
                           Dictionary<string, string> entries)
    {
        int index = 0;
        foreach (KeyValuePair<string, string> entry in entries)
        {
            string number = Decimal(index++);
            parameters[namePrefix + number] = entry.Key;
            parameters[valuePrefix + number] = entry.Value;
        }
    }

    static string SourceText(LeaderboardScore score)
    {
        return string.IsNullOrEmpty(score.sourceText) ? "" : score.sourceText;
    }

    // Saves one score; the reply is stored as it came, under
    // ServiceTexts.SaveKey.
    public sealed class SaveRoutine : ServiceRequestRoutine
    {
        readonly string table;
        readonly LeaderboardScore score;
        readonly bool saveFlag1;
        readonly bool saveFlag2;
        readonly bool saveFlag3;

        public SaveRoutine(ServiceApiBase api, string table, LeaderboardScore score, bool saveFlag1, bool saveFlag2,
                           bool saveFlag3) : base(api)
        {
            this.table = table;
            this.score = score;
            this.saveFlag1 = saveFlag1;
            this.saveFlag2 = saveFlag2;
            this.saveFlag3 = saveFlag3;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return saveCode; } }
        protected override string ResultKey { get { return ServiceTexts.SaveKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            string page = ServiceClient.PageAddress;
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[TableField] = table;
            parameters[FlagAField] = ServiceTexts.Marker(saveFlag1);
            parameters[GameVarsApi.NameField] = score.name;
            parameters[PointsField] = Decimal(score.points);
            parameters[FlagBField] = ServiceTexts.Marker(saveFlag2);
            parameters[CheckField] = ScoreCheck(page, score.points);
            parameters[CustomCountField] = Decimal(score.customData.Count);
            parameters[SourceField] = SourceText(score);
            parameters[FlagCField] = ServiceTexts.Marker(saveFlag3);
            parameters[PageAddressField] = page;
            AddIndexed(parameters, CustomNamePrefix, CustomValuePrefix, score.customData);
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply) { return true; }
    }

    // Saves one score and lists a page of the board in one request; the page
    // is read into scoreList with saveListFlag, under SaveAndListKey.
    public sealed class SaveAndListRoutine : ServiceRequestRoutine
    {
        readonly string table;
        readonly LeaderboardScore score;
        readonly bool saveFlag1;
        readonly string mode;
        readonly int pageSize;
        readonly bool listFlag;
        readonly bool saveFlag2;
        readonly bool saveFlag3;
        readonly Dictionary<string, string> filters;

        public SaveAndListRoutine(ServiceApiBase api, string table, LeaderboardScore score, bool saveFlag1,
                                  string mode, int pageSize, bool listFlag, bool saveFlag2, bool saveFlag3,
                                  Dictionary<string, string> filters) : base(api)
        {
            this.table = table;
            this.score = score;
            this.saveFlag1 = saveFlag1;
            this.mode = mode;
            this.pageSize = pageSize;
            this.listFlag = listFlag;
            this.saveFlag2 = saveFlag2;
            this.saveFlag3 = saveFlag3;
            this.filters = filters;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return saveAndListCode; } }
        protected override string ResultKey { get { return SaveAndListKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            string page = ServiceClient.PageAddress;
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[TableField] = table;
            parameters[FlagAField] = ServiceTexts.Marker(saveFlag1);
            parameters[FlagCField] = ServiceTexts.Marker(saveFlag3);
            parameters[GameVarsApi.NameField] = score.name;
            parameters[PointsField] = Decimal(score.points);
            parameters[FlagBField] = ServiceTexts.Marker(saveFlag2);
            parameters[CheckField] = ScoreCheck(page, score.points);
            parameters[SecondCustomCountField] = Decimal(score.customData.Count);
            parameters[SourceField] = SourceText(score);
            parameters[PageAddressField] = page;
            AddIndexed(parameters, CustomNamePrefix, CustomValuePrefix, score.customData);
            parameters[FlagDField] = ServiceTexts.Marker(listFlag);
            parameters[PageSizeField] = Decimal(pageSize);
            parameters[ModeField] = mode;
            int count = filters != null ? filters.Count : 0;
            parameters[ListFilterCountField] = Decimal(count);
            if (count > 0)
                AddIndexed(parameters, ListFilterNamePrefix, ListFilterValuePrefix, filters);
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply)
        {
            return ServiceRequest.ReadScoreList(reply, true);
        }
    }

    // Lists a page of the board into scoreList, under ServiceTexts.ListKey.
    public sealed class ListRoutine : ServiceRequestRoutine
    {
        readonly string table;
        readonly bool listFlag;
        readonly string mode;
        readonly int page;
        readonly int pageSize;
        readonly bool friends;
        readonly Dictionary<string, string> filters;
        readonly string[] friendIds;

        public ListRoutine(ServiceApiBase api, string table, bool listFlag, string mode, int page, int pageSize,
                           bool friends, Dictionary<string, string> filters, string[] friendIds) : base(api)
        {
            this.table = table;
            this.listFlag = listFlag;
            this.mode = mode;
            this.page = page;
            this.pageSize = pageSize;
            this.friends = friends;
            this.filters = filters;
            this.friendIds = friendIds;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return listCode; } }
        protected override string ResultKey { get { return ServiceTexts.ListKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            int count = filters != null ? filters.Count : 0;
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[TableField] = table;
            parameters[FlagAField] = ServiceTexts.Marker(listFlag);
            parameters[ModeField] = mode;
            parameters[PageField] = Decimal(page);
            parameters[PageSizeField] = Decimal(pageSize);
            parameters[FilterCountField] = Decimal(count);
            // The service reads this field's value as the name of the flag D
            // field, not as an address.
            parameters[PageAddressField] = FlagDField;
            if (count > 0)
                AddIndexed(parameters, CustomNamePrefix, CustomValuePrefix, filters);
            parameters[FlagCField] = ServiceTexts.Marker(friends);
            if (friends && friendIds != null && friendIds.Length > 0)
                parameters[FriendsField] = string.Join(FriendsSeparator, friendIds);
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply)
        {
            return ServiceRequest.ReadScoreList(reply, false);
        }
    }
}
