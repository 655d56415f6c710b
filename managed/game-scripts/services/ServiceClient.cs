using OrvexEngine;

// The root of the game-services client: one component on a game object of
// its own that survives level loads. It holds the game's identity, the page
// the game runs in and the secure-address switch, owns one object of each
// service API, and hosts every service request as a coroutine, so the
// requests stop when its object is destroyed. The game calls Initialize once
// and reaches the rest through the static accessors, which all require it.
public class ServiceClient : MonoBehaviour
{
    const string ObjectName = "Game Services Client";
    const string NotInitializedLine =
        "ServiceClient.EnableSecureAddresses: the client is not initialised; call ServiceClient.Initialize first.";
    const string SecureAddressesLine = "The game-services client uses secure addresses from now on.";
    const string ExceptionReportLine = "Unhandled exception reported to the game-services client:";

    public static ServiceClient instance;

    public string gameCode;
    public string pageAddress;
    public PlayLog log;
    public PlayStatsApi stats;
    public LeaderboardApi leaderboards;
    public PlayerLevelApi playerLevels;
    public LookupApi lookup;
    public LinkTracker links;
    public GameVarsApi gameVars;
    public DataStoreApi dataStore;
    public long gameId;
    public bool useSecureAddresses;

    // Starts the client, unless one exists (a destroyed one does not). The
    // API key only derives the request codes and is not kept.
    public static void Initialize(long gameId, string gameCode, string apiKey)
    {
        if (instance != null)
            return;
        GameObject host = new GameObject(ObjectName);
        Object.DontDestroyOnLoad(host);
        instance = host.AddComponentOfType(typeof(ServiceClient)) as ServiceClient;
        if (instance == null)
            return;
        instance.gameId = gameId;
        instance.gameCode = gameCode;
        string page = Application.absoluteURL;
        instance.pageAddress = string.IsNullOrEmpty(page) ? ServiceSettings.Current.defaultPageAddress : page;

        instance.log = new PlayLog();
        instance.stats = new PlayStatsApi();
        instance.leaderboards = new LeaderboardApi();
        instance.playerLevels = new PlayerLevelApi();
        instance.lookup = new LookupApi();
        instance.links = new LinkTracker();
        instance.gameVars = new GameVarsApi();
        instance.dataStore = new DataStoreApi();

        ServiceRequest.SetUpAddresses();

        PlayStatsApi.SetUpCodes(apiKey);
        GameVarsApi.SetUpCodes(apiKey);
        LeaderboardApi.SetUpCodes(apiKey);
        LookupApi.SetUpCodes(apiKey);
        PlayerLevelApi.SetUpCodes(apiKey);
        DataStoreApi.SetUpCodes(apiKey);

        RawPostApi.SetUpAddresses();
    }

    // Service requests use the secure scheme from now on. The analytics
    // upload addresses (RawPostApi) keep the scheme chosen at Initialize.
    public static void EnableSecureAddresses()
    {
        if (instance == null)
        {
            Debug.Write(NotInitializedLine);
            return;
        }
        instance.useSecureAddresses = true;
        ServiceRequest.SetUpAddresses();
        Debug.Write(SecureAddressesLine);
    }

    public static ServiceClient Instance { get { return instance; } }
    public static bool UseSecureAddresses { get { return instance.useSecureAddresses; } }
    public static long GameId { get { return instance.gameId; } }
    public static string GameCode { get { return instance.gameCode; } }
    public static string PageAddress { get { return instance.pageAddress; } }
    public static PlayLog Log { get { return instance.log; } }
    public static PlayStatsApi Stats { get { return instance.stats; } }
    public static LeaderboardApi Leaderboards { get { return instance.leaderboards; } }
    public static PlayerLevelApi PlayerLevels { get { return instance.playerLevels; } }
    public static LookupApi Lookup { get { return instance.lookup; } }
    public static LinkTracker Links { get { return instance.links; } }
    public static GameVarsApi GameVars { get { return instance.gameVars; } }
    public static DataStoreApi DataStore { get { return instance.dataStore; } }

    // Shaped for AppDomain.UnhandledException: a fixed line, then the
    // exception's text form.
    public static void LogExceptionReport(object sender, System.UnhandledExceptionEventArgs report)
    {
        Debug.Write(ExceptionReportLine);
        Debug.Write(report != null ? report.ExceptionObject : null);
    }
}
