// A service API of the client, created by ServiceClient.Initialize: the
// lookup. Its request codes (derived from the API key by SetUpCodes, never
// kept in the clear, never logged) and its operation join through
// DeriveCodes and the rest of the class.
public partial class LookupApi : ServiceApiBase
{
    const string SectionText = "lookup";
    const string LookupText = "lookup.lookup";

    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);

    static partial void DeriveCodes(string apiKey)
    {
        sectionCode = ServiceTexts.Code(SectionText, apiKey);
        lookupCode = ServiceTexts.Code(LookupText, apiKey);
    }

    // Stored under LookupKey.
    public void Lookup() { StartRoutine(new LookupRoutine(this)); }
}
