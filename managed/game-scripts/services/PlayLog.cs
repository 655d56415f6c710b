using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;

// The play-analytics event log the game drives, created by
// ServiceClient.Initialize (ServiceClient.Log). Each event is a short text:
// a kind prefix, then fields joined by FieldSeparator; text fields pass
// through CleanText, numbers are written in decimal. Events collect in a
// PlayLogBatch that is uploaded as one text (ServiceRequest.PostEventsRoutine)
// once it is due. The log is disabled until the first View with a game id
// and game code; every event operation but View and Send does nothing until
// then. While frozen, events are held and join the batch on UnFreeze.
public partial class PlayLog
{
    public const string ViewPrefix = "vi";
    public const string PlayPrefix = "py";
    public const string FirstPlayTimePrefix = "tfst";
    public const string NextPlayTimePrefix = "tnxt";
    public const string PointPrefix = "pt";
    public const string CustomPrefix = "cm";
    public const string LevelCounterPrefix = "lcm";
    public const string LevelRangedPrefix = "lrm";
    public const string LevelAveragePrefix = "lam";
    public const string LinkPrefix = "lk";
    public static readonly string[] PlayerLevelPrefixes = { "lev1", "lev2", "lev3", "lev4", "lev5" };

    // The separators stand unescaped in an address, since the event text is
    // sent in the upload's address as it is. FieldSeparator is also
    // LinkTracker's path separator.
    public const string FieldSeparator = "/";
    public const string FieldSeparatorReplacement = "_";
    public const string BatchSeparator = "~";
    public const string BatchSeparatorReplacement = "-";
    public const string KeySeparator = ".";

    // The stored view counter's preference is CounterPrefix + ViewsKey.
    public const string CounterPrefix = "playlog_";
    public const string ViewsKey = "views";
    public const string OutsidePageText = "Orvex player";

    // Play-time events: the first after FirstPlayTimeWait seconds of game
    // time, then one every NextPlayTimeWait seconds.
    public const float FirstPlayTimeWait = 60f;
    public const float NextPlayTimeWait = 30f;

    public PlayLogBatch batch;
    public List<string> frozenQueue = new List<string>();
    public List<string> uniqueCustomMetrics = new List<string>();
    public List<string> uniqueLevelCounters = new List<string>();
    public List<string> uniqueLevelAverages = new List<string>();
    public List<string> uniqueLevelRangeds = new List<string>();
    public bool enabled;
    public bool batching = true;
    public int playTimeEvents;
    public int plays;
    public bool frozen;

    // Starts the log: a batch, the stored view counter raised by one and sent
    // at once, and a play-time routine on the client. Without a game id or a
    // game code (or without a client) the log stays disabled. Each call
    // sends a view and starts one more play-time routine.
    public void View()
    {
        ServiceClient client = ServiceClient.instance;
        if (client == null || client.gameId == 0 || string.IsNullOrEmpty(client.gameCode))
            return;
        enabled = true;
        batch = PlayLogBatch.Create();
        int views = GetStoredCounter(ViewsKey) + 1;
        SetStoredCounter(ViewsKey, views);
        Send(ViewPrefix + Decimal(views), true);
        client.StartCoroutine(new PlayTimeRoutine(this));
    }

    public static void InitializeAndView(long gameId, string gameCode, string apiKey)
    {
        ServiceClient.Initialize(gameId, gameCode, apiKey);
        ServiceClient client = ServiceClient.instance;
        if (client != null && client.log != null)
            client.log.View();
    }

    // A new play: the level metrics may be sent as unique again (the custom
    // ones stay unique for the client's life).
    public void Play()
    {
        if (!enabled)
            return;
        uniqueLevelCounters = new List<string>();
        uniqueLevelAverages = new List<string>();
        uniqueLevelRangeds = new List<string>();
        plays += 1;
        Send(PlayPrefix + Decimal(plays));
    }

    // kind: 1 to 5. The level id is cleaned like every text field, so that
    // it cannot change the upload's address.
    void PlayerLevelEvent(int kind, string levelId)
    {
        if (enabled)
            Send(PlayerLevelPrefixes[kind - 1] + CleanText(levelId));
    }

    public void PlayerLevelEvent1(string levelId) { PlayerLevelEvent(1, levelId); }
    public void PlayerLevelEvent2(string levelId) { PlayerLevelEvent(2, levelId); }
    public void PlayerLevelEvent3(string levelId) { PlayerLevelEvent(3, levelId); }
    public void PlayerLevelEvent4(string levelId) { PlayerLevelEvent(4, levelId); }
    public void PlayerLevelEvent5(string levelId) { PlayerLevelEvent(5, levelId); }

    public void PointEvent(string name, string group, long x, long y)
    {
        if (enabled)
            Send(PointPrefix + Fields(CleanText(name), CleanText(group), Decimal(x), Decimal(y)));
    }

    public void CustomMetric(string name) { CustomMetric(name, "", false); }

    public void CustomMetric(string name, string group) { CustomMetric(name, group, false); }

    public void CustomMetric(string name, string group, bool unique)
    {
        if (!enabled)
            return;
        if (group == null)
            group = "";
        if (unique && !AddUnique(uniqueCustomMetrics, name))
            return;
        Send(CustomPrefix + Fields(CleanText(name), CleanText(group)));
    }

    public void LevelCounterMetric(string name, string level) { LevelCounterMetric(name, level, false); }

    public void LevelCounterMetric(string name, int level) { LevelCounterMetric(name, Decimal(level), false); }

    public void LevelCounterMetric(string name, int level, bool unique)
    {
        LevelCounterMetric(name, Decimal(level), unique);
    }

    public void LevelCounterMetric(string name, string level, bool unique)
    {
        if (enabled && (!unique || AddUnique(uniqueLevelCounters, name + KeySeparator + level)))
            Send(LevelCounterPrefix + Fields(CleanText(name), CleanText(level)));
    }

    public void LevelRangedMetric(string name, string level, int value) { LevelRangedMetric(name, level, value, false); }

    public void LevelRangedMetric(string name, int level, int value)
    {
        LevelRangedMetric(name, Decimal(level), value, false);
    }

    public void LevelRangedMetric(string name, int level, int value, bool unique)
    {
        LevelRangedMetric(name, Decimal(level), value, unique);
    }

    public void LevelRangedMetric(string name, string level, int value, bool unique)
    {
        if (enabled && (!unique || AddUnique(uniqueLevelRangeds, name + KeySeparator + level)))
            Send(LevelRangedPrefix + Fields(CleanText(name), CleanText(level), Decimal(value)));
    }

    public void LevelAverageMetric(string name, string level, double value)
    {
        LevelAverageMetric(name, level, value, false);
    }

    public void LevelAverageMetric(string name, int level, double value)
    {
        LevelAverageMetric(name, Decimal(level), value, false);
    }

    public void LevelAverageMetric(string name, int level, double value, bool unique)
    {
        LevelAverageMetric(name, Decimal(level), value, unique);
    }

    // The value in the current culture's default form.
    public void LevelAverageMetric(string name, string level, double value, bool unique)
    {
        if (enabled && (!unique || AddUnique(uniqueLevelAverages, name + KeySeparator + level)))
            Send(LevelAveragePrefix + Fields(CleanText(name), CleanText(level), value.ToString()));
    }

    public void LinkClick(string address, string name, string group, int unique, int total, int fail)
    {
        if (enabled)
            Send(LinkPrefix + Fields(CleanText(name), CleanText(group), CleanText(address), Decimal(unique),
                                     Decimal(total), Decimal(fail)));
    }

    public void Freeze()
    {
        frozen = true;
    }

    // Moves the held events into the batch, newest first. Before the first
    // View there is no batch and they stay held.
    public void UnFreeze()
    {
        frozen = false;
        if (batch != null)
            batch.QueueAll(frozenQueue, this);
    }

    // Uploads the batch as it is and starts a new one, which takes the held
    // events when there are any.
    public void ForceSend()
    {
        if (!enabled || batch == null)
            return;
        batch.Upload();
        batch = PlayLogBatch.Create();
        if (frozenQueue.Count > 0)
            batch.QueueAll(frozenQueue, this);
    }

    public void Send(string eventText) { Send(eventText, false); }

    // The common path of every event: held while frozen (forced or not),
    // dropped while there is no batch, else queued; the batch is uploaded
    // when it is due, when forced or when not batching.
    public void Send(string eventText, bool force)
    {
        if (frozen)
        {
            frozenQueue.Add(eventText);
            return;
        }
        if (batch == null)
            return;
        batch.Queue(eventText);
        if (batch.ready || force || !batching)
        {
            batch.Upload();
            batch = PlayLogBatch.Create();
        }
    }

    public void PostRaw(string text)
    {
        RawPostApi.StartPost(text);
    }

    // The page the game runs in, escaped for an address: the given text in a
    // web page player outside the editor, else the fixed outside-page text.
    public static string TrackingPageText(string text)
    {
        bool inPage = Application.isWebPlayer && !Application.isEditor;
        return WWW.EscapeText(inPage ? text : OutsidePageText);
    }

    // A text field of an event: both separators replaced, then URL-escaped
    // (UTF-8), so it never holds a separator. Null stays null.
    public static string CleanText(string value)
    {
        if (value == null)
            return null;
        return WWW.EscapeText(value.Replace(FieldSeparator, FieldSeparatorReplacement)
                                   .Replace(BatchSeparator, BatchSeparatorReplacement));
    }

    // The stored counter under CounterPrefix + key, 0 when none is stored.
    public static int GetStoredCounter(string key)
    {
        string name = CounterPrefix + key;
        return PlayerPrefs.HasKey(name) ? PlayerPrefs.GetInt(name) : 0;
    }

    public static void SetStoredCounter(string key, int value)
    {
        PlayerPrefs.StoreInt(CounterPrefix + key, value);
    }

    // False when the key is listed already; else lists it.
    static bool AddUnique(List<string> keys, string key)
    {
        if (keys.Contains(key))
            return false;
        keys.Add(key);
        return true;
    }

    static string Fields(params string[] fields)
    {
        return string.Join(FieldSeparator, fields);
    }

    static string Decimal(long value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
