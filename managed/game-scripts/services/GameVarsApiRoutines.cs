using System.Collections.Generic;

public partial class GameVarsApi
{
    public const string LoadOneKey = "loadone";
    public const string NameField = "name";

    // The request codes, derived from the API key by DeriveCodes.
    public static string sectionCode;
    public static string loadAllCode;
    public static string loadOneCode;

    // Every game value, stored under ServiceTexts.LoadKey.
    public sealed class LoadAllRoutine : NamedValuesRoutine
    {
        public LoadAllRoutine(ServiceApiBase api) : base(api) {}

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return loadAllCode; } }
        protected override string ResultKey { get { return ServiceTexts.LoadKey; } }
        protected override Dictionary<string, string> BuildParameters() { return null; }
    }

    // One game value by name, stored under LoadOneKey.
    public sealed class LoadOneRoutine : NamedValuesRoutine
    {
        readonly string name;

        public LoadOneRoutine(ServiceApiBase api, string name) : base(api)
        {
            this.name = name;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return loadOneCode; } }
        protected override string ResultKey { get { return LoadOneKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[NameField] = name;
            return parameters;
        }
    }
}
