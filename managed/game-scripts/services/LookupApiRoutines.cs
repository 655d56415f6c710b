using System.Collections.Generic;

public partial class LookupApi
{
    public const string LookupKey = "lookup";

    // The request codes, derived from the API key by DeriveCodes.
    public static string sectionCode;
    public static string lookupCode;

    // The lookup's named values, stored under LookupKey.
    public sealed class LookupRoutine : NamedValuesRoutine
    {
        public LookupRoutine(ServiceApiBase api) : base(api) {}

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return lookupCode; } }
        protected override string ResultKey { get { return LookupKey; } }
        protected override Dictionary<string, string> BuildParameters() { return null; }
    }
}
