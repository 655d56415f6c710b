// Fixtures of the online-service bridge's tests: the settings with test
// credentials, the platform seam, the bridge's calls by name, reporter
// components, a screen-fit camera and the game's call sites.
using System;
using System.Collections;
using System.Globalization;
using System.Text;
using OrvexEngine;

public static class OnlineServicesBench
{
    // The credentials of the tests: set A is "demo" 42 (the service tests'
    // game), B, C and D have codes and ids of their own. Every API key holds
    // "bench-secret" so a test can look for it in the log.
    public static readonly string[] GameCodes = { "demo", "set-b", "set-c", "set-d" };
    public static readonly long[] GameIds = { 42, 2002, 3003, 4004 };

    // The two scheme prefixes, every host suffix "/", the tracking address
    // "track?" on the plain prefix, the scheme kept plain when plain is true,
    // the test credentials unless defaultCredentials, the bench's unreached
    // time bound (ServiceBench), the invariant culture and a fixed random
    // address parameter.
    public static void UseSettings(string plainPrefix, string securePrefix, bool plain, bool defaultCredentials)
    {
        ServiceSettings settings = new ServiceSettings();
        settings.requestTimeoutSeconds = ServiceBench.UnreachedTimeBoundSeconds;
        settings.plainSchemePrefix = plainPrefix;
        settings.secureSchemePrefix = securePrefix;
        settings.hostSuffix = "/";
        settings.analyticsHostSuffix = "/";
        settings.trackingAddress = plainPrefix + "track?";
        settings.serviceScheme = plain ? ServiceSettings.PlainScheme : ServiceSettings.SecureScheme;
        if (!defaultCredentials)
        {
            for (int set = 0; set < GameCodes.Length; ++set)
            {
                settings.gameCodes[set] = GameCodes[set];
                settings.gameIds[set] = GameIds[set];
                settings.apiKeys[set] = "bench-secret-" + set;
            }
        }
        ServiceSettings.UseForTests(settings);
        SignedPrefsChecks.UseCulture("");
        ServiceRequest.randomDraw = () => 1234567;
    }

    // The platform id OnlineServices reads from now on.
    public static void UsePlatform(int platformId) { OnlineServices.PlatformSource.read = () => platformId; }

    // The first use of OnlineServices: runs its class initialiser (which
    // reports the view).
    public static bool Start() { return OnlineServices.viewReported; }

    public static int PlatformIndex(bool debugBuild, int platformId)
    {
        return OnlineServices.PlatformIndex(debugBuild, platformId);
    }

    // The credentials table as "code/id" entries (the keys left out).
    public static string Table()
    {
        StringBuilder text = new StringBuilder();
        foreach (ServiceCredentials entry in OnlineServices.credentials)
            text.Append(text.Length > 0 ? " " : "").Append(entry.gameCode + "/" + entry.gameId);
        return text.ToString();
    }

    // The client's game code, id and scheme, or "none".
    public static string Client()
    {
        ServiceClient client = ServiceClient.instance;
        if (client == null)
            return "none";
        return client.gameCode + "/" + client.gameId + (client.useSecureAddresses ? " secure" : " plain");
    }

    public static void NoBatching() { ServiceClient.Log.batching = false; }

    // One call of the bridge: name, then arguments separated by "|".
    public static void Run(string call)
    {
        string[] parts = call.Split('|');
        switch (parts[0])
        {
            case "View": OnlineServices.ReportView(); break;
            case "Play": OnlineServices.ReportPlay(); break;
            case "Started": OnlineServices.ReportLevelStarted(); break;
            case "Finished": OnlineServices.ReportLevelFinished(Int(parts[1]), Int(parts[2]), Int(parts[3])); break;
            case "Counter": OnlineServices.ReportLevelCounter(parts[1], parts[2] == "unique"); break;
            case "Custom": OnlineServices.ReportCustom(parts[1], parts[2] == "unique"); break;
            case "Point":
                OnlineServices.ReportPoint(parts[1], new Vector3(Float(parts[2]), Float(parts[3]), 0.0f));
                break;
            case "Flush": OnlineServices.Flush(); break;
            default: throw new ArgumentException(call);
        }
    }

    public static string LevelKey() { return OnlineServices.LevelKey(); }

    // The level time as the level-time event writes it.
    public static string LevelTimeText() { return ((double)LevelBootstrap.LevelTime()).ToString(); }

    // A launcher at the origin whose last release was at the point; it is
    // GameState.launcher from its start on.
    public static void MakeLauncher(float x, float y)
    {
        GameObject launcherObject = BenchScene.Make("Launcher");
        Launcher launcher = launcherObject.AddComponentOfType(typeof(Launcher)) as Launcher;
        launcher.releasePoint = new Vector3(x, y, 0.0f);
        GameState.launcher = launcher;
    }

    public static void ForgetLauncher() { GameState.launcher = null; }

    // Journals each throw with the text of the event log's batch then:
    // "launched [<batch>]".
    public static void WatchLaunches() { Launcher.launched += OnLaunched; }

    static void OnLaunched(GameObject body) { Journal.Add("launched [" + ServiceClient.Log.batch.data + "]"); }

    // An orthographic main camera at (0, 0, −10) of size 640 with a
    // screen-fit camera: the reference screen is 1920 × 1280 world units
    // centred on the origin.
    public static void MakeFitCamera()
    {
        Camera own = BenchScene.MakeCamera("Fit Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        own.gameObject.active = false;
        own.orthographic = true;
        BenchHooks.SetOrthographicSize(own, 640.0f);
        own.gameObject.AddComponentOfType(typeof(ScreenFitCamera));
        own.gameObject.active = true;
    }

    // The world point in reference pixels, both coordinates exactly.
    public static string Reference(float x, float y)
    {
        Vector2 at = ScreenFitCamera.WorldToReference(new Vector3(x, y, 0.0f));
        return at.x.ToString("R", CultureInfo.InvariantCulture) + " " +
               at.y.ToString("R", CultureInfo.InvariantCulture);
    }

    // An object with the reporter component and its fields ("Custom",
    // "Counter", "Choice", "View").
    public static void MakeReporter(string kind, string metricName, bool unique)
    {
        GameObject reporter = BenchScene.MakeInactive(kind + " Reporter");
        switch (kind)
        {
            case "Custom":
                CustomMetricReporter custom =
                    reporter.AddComponentOfType(typeof(CustomMetricReporter)) as CustomMetricReporter;
                custom.metricName = metricName;
                custom.unique = unique;
                break;
            case "Counter":
                LevelCounterReporter counter =
                    reporter.AddComponentOfType(typeof(LevelCounterReporter)) as LevelCounterReporter;
                counter.metricName = metricName;
                counter.unique = unique;
                break;
            case "Choice": reporter.AddComponentOfType(typeof(ChoiceReporter)); break;
            case "View": reporter.AddComponentOfType(typeof(ViewReporter)); break;
            default: throw new ArgumentException(kind);
        }
        reporter.active = true;
    }

    public static void Click(string objectName)
    {
        BenchScene.Find(objectName).BroadcastMessage(GameTexts.ClickMessage, null, 1);
    }

    public static void Destroy(string objectName) { OrvexEngine.Object.Destroy(BenchScene.Find(objectName)); }

    // A stored best for level index 1 of the level table.
    public static void CompleteFirstLevel()
    {
        SignedPrefs.SetInt(GameState.levels[1].sceneName + GameTexts.BestStarsSuffix, 3);
    }

    // The call sites: a play button's click, the pause menu, a level grid.
    public static void ClickPlayButton()
    {
        GameObject button = BenchScene.Make("Play Button");
        button.AddComponentOfType(typeof(ActionButton));
        button.BroadcastMessage(GameTexts.ClickMessage, null, 1);
    }

    public static void SetPaused(bool paused) { PauseMenu.SetPaused(paused); }

    public static void MakeLevelGrid() { BenchScene.Make("Grid").AddComponentOfType(typeof(LevelGrid)); }

    static int Int(string text) { return int.Parse(text, CultureInfo.InvariantCulture); }

    static float Float(string text) { return float.Parse(text, CultureInfo.InvariantCulture); }
}
