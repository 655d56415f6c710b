// A service API of the client, created by ServiceClient.Initialize: the
// game's named values. Its request codes (derived from the API key by
// SetUpCodes, never kept in the clear, never logged) and its operations join
// through DeriveCodes and the rest of the class.
public partial class GameVarsApi : ServiceApiBase
{
    const string SectionText = "gamevars";
    const string LoadAllText = "gamevars.loadall";
    const string LoadOneText = "gamevars.loadone";

    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);

    static partial void DeriveCodes(string apiKey)
    {
        sectionCode = ServiceTexts.Code(SectionText, apiKey);
        loadAllCode = ServiceTexts.Code(LoadAllText, apiKey);
        loadOneCode = ServiceTexts.Code(LoadOneText, apiKey);
    }

    // Every value, stored under ServiceTexts.LoadKey.
    public void LoadAll() { StartRoutine(new LoadAllRoutine(this)); }

    // One value, stored under LoadOneKey.
    public void LoadOne(string name) { StartRoutine(new LoadOneRoutine(this, name)); }
}
