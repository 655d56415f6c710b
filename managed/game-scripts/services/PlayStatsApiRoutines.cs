using System.Collections.Generic;

public partial class PlayStatsApi
{
    // The section code, derived from the API key by DeriveCodes.
    public static string sectionCode;

    // A statistics query: the caller's action code and parameters (may be
    // null), stored under the caller's result key.
    public sealed class LoadRoutine : NamedValuesRoutine
    {
        readonly string resultKey;
        readonly string actionCode;
        readonly Dictionary<string, string> parameters;

        public LoadRoutine(ServiceApiBase api, string resultKey, string actionCode,
                           Dictionary<string, string> parameters) : base(api)
        {
            this.resultKey = resultKey;
            this.actionCode = actionCode;
            this.parameters = parameters;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return actionCode; } }
        protected override string ResultKey { get { return resultKey; } }
        protected override Dictionary<string, string> BuildParameters() { return parameters; }
    }
}
