// A service API of the client, created by ServiceClient.Initialize. Its
// request codes (derived from the API key by SetUpCodes, never kept in the
// clear, never logged) and its operations join through DeriveCodes and the
// rest of the class.
public partial class LeaderboardApi : ServiceApiBase
{
    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);
}
