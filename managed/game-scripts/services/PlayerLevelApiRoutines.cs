using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;

public partial class PlayerLevelApi
{
    // Request fields; the name, custom, mode, page and filter-count fields
    // are the game-values and leaderboard ones.
    public const string DataField = ServiceRequest.PayloadField;
    public const string ExtraText1Field = "extratext1";
    public const string ExtraText2Field = "extratext2";
    public const string SecondPageAddressField = "pageaddress";
    public const string AlwaysTrueField = "enabled";
    public const string LevelIdField = "levelid";
    public const string Flag2Field = "flag2";
    public const string EarliestDateField = "datemin";
    public const string LatestDateField = "datemax";
    public const string RatingField = "rating";
    // The list request's dates, ten characters.
    public const string DateFormat = "yyyy-MM-dd";
    // What the list request sends in the filter-count field, whatever the
    // number of filters.
    public const string ListFilterCountText = "0";
    public const int LowestRating = 1;
    public const int HighestRating = 10;
    public const int RatingOutOfRangeCode = 401;

    // Reply members; name, date, date text and custom as on scores.
    public const string LevelIdMember = "levelid";
    public const string SecondIdMember = "playerid";
    public const string ExtraText2Member = "extratext2";
    public const string FirstNumberMember = "votes";
    public const string SecondNumberMember = PlayStatsApi.PlaysKey;
    public const string FloatingValueMember = "rating";
    public const string ThirdNumberMember = "score";
    public const string DataMember = ServiceRequest.DataMember;
    public const string LevelsMember = "levels";
    public const string LevelTotalMember = "numlevels";

    const string UnreadableLinePrefix = "A service reply's player level cannot be read; nothing is stored. ";

    partial void StartSave(PlayerLevel level) { StartRoutine(new SaveRoutine(this, level)); }
    partial void StartLoad(string levelId) { StartRoutine(new LoadRoutine(this, levelId)); }

    partial void StartList(string mode, int page, int pageSize, bool flag1, bool flag2,
                           Dictionary<string, string> filters, DateTime earliest, DateTime latest)
    {
        StartRoutine(new ListRoutine(this, mode, page, pageSize, flag1, flag2, filters, earliest, latest));
    }

    partial void StartRate(string levelId, int rating) { StartRoutine(new RateRoutine(this, levelId, rating)); }

    static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // Saves a level; the reply's named values, under ServiceTexts.SaveKey.
    public sealed class SaveRoutine : NamedValuesRoutine
    {
        readonly PlayerLevel level;

        public SaveRoutine(ServiceApiBase api, PlayerLevel level) : base(api)
        {
            this.level = level;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return saveCode; } }
        protected override string ResultKey { get { return ServiceTexts.SaveKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[DataField] = level.data;
            parameters[ExtraText1Field] = level.extraText1;
            parameters[ExtraText2Field] = level.extraText2;
            parameters[SecondPageAddressField] = ServiceClient.PageAddress;
            parameters[GameVarsApi.NameField] = level.name;
            parameters[AlwaysTrueField] = ServiceTexts.TrueMarker;
            parameters[LeaderboardApi.CustomCountField] = Decimal(level.customData.Count);
            LeaderboardApi.AddIndexed(parameters, LeaderboardApi.CustomNamePrefix, LeaderboardApi.CustomValuePrefix,
                                      level.customData);
            return parameters;
        }
    }

    // Loads one level into a new levelList, under ServiceTexts.LoadKey.
    public sealed class LoadRoutine : ServiceRequestRoutine
    {
        readonly string levelId;

        public LoadRoutine(ServiceApiBase api, string levelId) : base(api)
        {
            this.levelId = levelId;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return loadCode; } }
        protected override string ResultKey { get { return ServiceTexts.LoadKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[LevelIdField] = levelId;
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply) { return ReadLevelReply(reply); }
    }

    // Lists a page of levels into levelList and totalCount, under
    // ServiceTexts.ListKey.
    public sealed class ListRoutine : ServiceRequestRoutine
    {
        readonly string mode;
        readonly int page;
        readonly int pageSize;
        readonly bool flag1;
        readonly bool flag2;
        readonly Dictionary<string, string> filters;
        readonly DateTime earliest;
        readonly DateTime latest;

        public ListRoutine(ServiceApiBase api, string mode, int page, int pageSize, bool flag1, bool flag2,
                           Dictionary<string, string> filters, DateTime earliest, DateTime latest) : base(api)
        {
            this.mode = mode;
            this.page = page;
            this.pageSize = pageSize;
            this.flag1 = flag1;
            this.flag2 = flag2;
            this.filters = filters;
            this.earliest = earliest;
            this.latest = latest;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return listCode; } }
        protected override string ResultKey { get { return ServiceTexts.ListKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[LeaderboardApi.ModeField] = mode;
            parameters[LeaderboardApi.PageField] = Decimal(page);
            parameters[LeaderboardApi.PageSizeField] = Decimal(pageSize);
            parameters[Flag2Field] = ServiceTexts.Marker(flag2);
            // Here the data field carries flag 1, not level data.
            parameters[DataField] = ServiceTexts.Marker(flag1);
            parameters[EarliestDateField] = earliest.ToString(DateFormat, CultureInfo.InvariantCulture);
            parameters[LatestDateField] = latest.ToString(DateFormat, CultureInfo.InvariantCulture);
            if (filters != null)
                LeaderboardApi.AddIndexed(parameters, LeaderboardApi.CustomNamePrefix,
                                          LeaderboardApi.CustomValuePrefix, filters);
            parameters[LeaderboardApi.FilterCountField] = ListFilterCountText;
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply) { return ReadLevelListReply(reply); }
    }

    // Rates a level from LowestRating to HighestRating; a rating outside
    // stores error RatingOutOfRangeCode at once, without a request. Under
    // RateKey.
    public sealed class RateRoutine : ServiceRequestRoutine
    {
        readonly string levelId;
        readonly int rating;

        public RateRoutine(ServiceApiBase api, string levelId, int rating) : base(api)
        {
            this.levelId = levelId;
            this.rating = rating;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return rateCode; } }
        protected override string ResultKey { get { return RateKey; } }

        public override bool MoveNext()
        {
            if (state == 0 && (rating < LowestRating || rating > HighestRating))
            {
                if (api != null)
                    api.SetResponse(ServiceResponse.ErrorCode(RatingOutOfRangeCode), RateKey);
                return Finish();
            }
            return base.MoveNext();
        }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[LevelIdField] = levelId;
            parameters[RatingField] = Decimal(rating);
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply) { return true; }
    }

    // The load reply step: one level read from jsonObject into a new
    // levelList.
    public static bool ReadLevelReply(ServiceResponse response)
    {
        string problem;
        PlayerLevel level;
        if (response.jsonObject == null)
            return Stop("The reply holds no object.");
        if (!TryReadLevel(response.jsonObject, out level, out problem))
            return Stop(problem);
        List<PlayerLevel> levels = new List<PlayerLevel>(1);
        levels.Add(level);
        response.levelList = levels;
        return true;
    }

    // The list reply step: every element of the levels member, in order,
    // into a new levelList; the level total through the saturating 32-bit
    // conversion into totalCount.
    public static bool ReadLevelListReply(ServiceResponse response)
    {
        string problem;
        Hashtable json = response.jsonObject;
        if (json == null)
            return Stop("The reply holds no object.");
        ArrayList elements = json[LevelsMember] as ArrayList;
        if (elements == null)
            return StopMissing(LevelsMember, "an array");
        if (!(json[LevelTotalMember] is double))
            return StopMissing(LevelTotalMember, "a number");
        List<PlayerLevel> levels = new List<PlayerLevel>(elements.Count);
        foreach (object element in elements)
        {
            Hashtable entry = element as Hashtable;
            PlayerLevel level;
            if (entry == null)
                return StopMissing(LevelsMember, "an array of objects");
            if (!TryReadLevel(entry, out level, out problem))
                return Stop(problem);
            levels.Add(level);
        }
        response.levelList = levels;
        response.totalCount = SaturatingConversion.ToInt32((double)json[LevelTotalMember]);
        return true;
    }

    // One level from a reply object: ids unchanged, the second extra text,
    // the name, the date text and the custom values URL-unescaped, the
    // integers through the saturating conversion, the date by the current
    // culture's rules, data only when present. extraText1 is never read.
    static bool TryReadLevel(Hashtable json, out PlayerLevel level, out string problem)
    {
        level = null;
        PlayerLevel read = new PlayerLevel();
        string extraText2;
        string name;
        string dateText;
        if (!ReplyMembers.TryText(json, LevelIdMember, out read.levelId, out problem) ||
            !ReplyMembers.TryText(json, SecondIdMember, out read.secondId, out problem) ||
            !ReplyMembers.TryText(json, ExtraText2Member, out extraText2, out problem) ||
            !ReplyMembers.TryText(json, ServiceTexts.NameMember, out name, out problem) ||
            !ReplyMembers.TryInt(json, FirstNumberMember, out read.intValue1, out problem) ||
            !ReplyMembers.TryInt(json, SecondNumberMember, out read.intValue2, out problem) ||
            !ReplyMembers.TryInt(json, ThirdNumberMember, out read.intValue3, out problem) ||
            !ReplyMembers.TryDate(json, ServiceTexts.DateMember, out read.date, out problem) ||
            !ReplyMembers.TryText(json, ServiceTexts.DateTextMember, out dateText, out problem))
            return false;
        if (!(json[FloatingValueMember] is double))
            return ReplyMembers.Missing(FloatingValueMember, "a number", out problem);
        read.doubleValue = (double)json[FloatingValueMember];
        read.extraText2 = WWW.UnescapeText(extraText2);
        read.name = WWW.UnescapeText(name);
        read.dateText = WWW.UnescapeText(dateText);
        if (json.ContainsKey(DataMember) && !ReplyMembers.TryText(json, DataMember, out read.data, out problem))
            return false;
        if (json.ContainsKey(ServiceTexts.CustomMember))
        {
            Hashtable custom = json[ServiceTexts.CustomMember] as Hashtable;
            if (custom == null)
                return ReplyMembers.Missing(ServiceTexts.CustomMember, "an object", out problem);
            foreach (DictionaryEntry entry in custom)
            {
                string value = entry.Value as string;
                if (value == null)
                    return ReplyMembers.Missing(ServiceTexts.CustomMember + "." + ServiceRequest.LoggableText((string)entry.Key),
                                   "a text", out problem);
                read.customData[(string)entry.Key] = WWW.UnescapeText(value);
            }
        }
        level = read;
        return true;
    }

    static bool StopMissing(string member, string kind)
    {
        string problem;
        ReplyMembers.Missing(member, kind, out problem);
        return Stop(problem);
    }

    static bool Stop(string problem)
    {
        Debug.Write(UnreadableLinePrefix + problem);
        return false;
    }
}
