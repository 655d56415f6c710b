using System;
using OrvexEngine;

// The game's reporting calls into the analytics event log of the
// game-services client (ServiceClient.instance's log). The first use starts
// the client with the credentials of the platform the game runs on and sends
// the view event; every level event is keyed by the loaded level's name.
// Every call does nothing without a client (none started, or destroyed), and
// the log itself drops events until a view with a game id has started it.
public static class OnlineServices
{
    // Metric names and the group of the custom metrics.
    public const string MetricGroup = "game";
    public const string LevelStartMetric = "level_start";
    public const string FirstLevelStartMetric = "level_first_start";
    public const string StarsMetric = "stars";
    public const string LaunchesMetric = "launches";
    public const string ScoreMetric = "score";
    public const string LevelTimeMetric = "level_time";
    public const string ReleasePointMetric = "release_point";
    public const string PauseMetric = "pause";
    public const string LevelSelectMetric = "level_select";
    public const string FirstChoiceMetric = "choice_first";
    public const string SecondChoiceMetric = "choice_second";
    public const string NoChoiceMetric = "choice_none";

    // The platform whose view event is not sent (its log then stays off).
    const int UnreportedPlatform = 15;
    const string StartFailurePrefix = "The online services could not start (";
    const string StartFailureSuffix = "); the game plays without them.";

    // Entry by PlatformIndex; the sets A to D of the settings sit at
    // SetOfEntry's indices (entry 3 repeats C and is never selected).
    public static ServiceCredentials[] credentials;
    public static bool playReported;
    public static bool viewReported;

    static readonly int[] SetOfEntry = { 0, 1, 2, 2, 0, 0, 0, 3 };

    // For tests only: where the platform id is read (the player reports 8).
    // It lives apart from OnlineServices so that a test can replace it before
    // the first use of OnlineServices runs the class initialiser.
    public static class PlatformSource
    {
        public static Func<int> read = ReadEngine;

        static int ReadEngine() { return Application.platform; }
    }

    // Builds the table from the settings, starts the client with the
    // platform's set (secure addresses unless the settings keep the plain
    // scheme) and reports the view. A failure here would make every later use
    // of the class raise, so it is logged by its type only and the game plays
    // on without the service.
    static OnlineServices()
    {
        playReported = false;
        viewReported = false;
        try
        {
            ServiceSettings settings = ServiceSettings.Current;
            credentials = new ServiceCredentials[SetOfEntry.Length];
            for (int entry = 0; entry < SetOfEntry.Length; ++entry)
            {
                int set = SetOfEntry[entry];
                credentials[entry] =
                    new ServiceCredentials(settings.gameCodes[set], settings.gameIds[set], settings.apiKeys[set]);
            }
            ServiceCredentials chosen = credentials[PlatformIndex()];
            ServiceClient.Initialize(chosen.gameId, chosen.gameCode, chosen.apiKey);
            if (!settings.UsesPlainScheme)
                ServiceClient.EnableSecureAddresses();
            ReportView();
        }
        catch (Exception failure)
        {
            Debug.Write(StartFailurePrefix + failure.GetType().Name + StartFailureSuffix);
        }
    }

    public static int PlatformIndex() { return PlatformIndex(Debug.isDebugBuild, PlatformSource.read()); }

    // The credentials entry: 0 in a debug build, else by platform id.
    public static int PlatformIndex(bool debugBuild, int platformId)
    {
        if (debugBuild)
            return 0;
        switch (platformId)
        {
            case 3:
            case 5: return 1;
            case 8: return 2;
            case 11: return 4;
            case 1:
            case 4: return 5;
            case 2: return 6;
            case 15: return 7;
            default: return 0;
        }
    }

    // The view event, once per run; on the unreported platform it is skipped
    // but counts as sent.
    public static void ReportView()
    {
        if (viewReported)
            return;
        PlayLog log = Log();
        if (log != null && PlatformSource.read() != UnreportedPlatform)
        {
            log.View();
            log.ForceSend();
        }
        viewReported = true;
    }

    // The play event, once per run.
    public static void ReportPlay()
    {
        if (playReported)
            return;
        PlayLog log = Log();
        if (log == null)
            return;
        log.Play();
        log.ForceSend();
        playReported = true;
    }

    // The loaded level's name escaped for an address (UTF-8).
    public static string LevelKey() { return WWW.EscapeText(Application.loadedLevelName); }

    public static void ReportLevelStarted()
    {
        PlayLog log = Log();
        if (log == null)
            return;
        string key = LevelKey();
        log.LevelCounterMetric(LevelStartMetric, key);
        log.LevelCounterMetric(FirstLevelStartMetric, key, true);
        log.ForceSend();
    }

    // A finish: the release point (with a launcher), the ranged value and
    // three averages, the last the level time in seconds, held back while
    // they are made so that they join the batch together.
    public static void ReportLevelFinished(int rangedValue, int firstAverage, int secondAverage)
    {
        PlayLog log = Log();
        if (log == null)
            return;
        string key = LevelKey();
        log.frozen = true;
        Launcher launcher = GameState.launcher;
        if (launcher != null)
            ReportPoint(ReleasePointMetric, launcher.releasePoint);
        log.LevelRangedMetric(StarsMetric, key, rangedValue);
        log.LevelAverageMetric(LaunchesMetric, key, (double)firstAverage);
        log.LevelAverageMetric(ScoreMetric, key, (double)secondAverage);
        log.LevelAverageMetric(LevelTimeMetric, key, (double)LevelBootstrap.LevelTime());
        log.UnFreeze();
    }

    public static void ReportLevelCounter(string name, bool unique)
    {
        PlayLog log = Log();
        if (log != null)
            log.LevelCounterMetric(name, LevelKey(), unique);
    }

    // The world point in whole reference-screen pixels (halves to even), the
    // origin without a screen-fit camera.
    public static void ReportPoint(string name, Vector3 worldPoint)
    {
        PlayLog log = Log();
        if (log == null)
            return;
        Vector2 point = ScreenFitCamera.WorldToReference(worldPoint);
        log.PointEvent(name, LevelKey(), (long)ScalarMath.RoundToInteger(point.x),
                       (long)ScalarMath.RoundToInteger(point.y));
    }

    public static void Flush()
    {
        PlayLog log = Log();
        if (log != null)
            log.ForceSend();
    }

    public static void ReportCustom(string name, bool unique)
    {
        PlayLog log = Log();
        if (log != null)
            log.CustomMetric(name, MetricGroup, unique);
    }

    static PlayLog Log()
    {
        ServiceClient client = ServiceClient.instance;
        return client != null ? client.log : null;
    }
}
