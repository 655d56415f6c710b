using System.Collections.Generic;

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
