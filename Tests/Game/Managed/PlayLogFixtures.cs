// Fixtures of the event log's tests: the log's operations called by name
// with "|"-separated arguments, its state described, the time scale, and a
// check of the batch pool.
using System;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;

public static class PlayLogChecks
{
    static PlayLog Log { get { return ServiceClient.Log; } }

    // One operation of the log: name, then arguments separated by "|".
    public static void Run(string operation)
    {
        string[] parts = operation.Split('|');
        PlayLog log = Log;
        switch (parts[0])
        {
            case "View": log.View(); break;
            case "Play": log.Play(); break;
            case "Freeze": log.Freeze(); break;
            case "UnFreeze": log.UnFreeze(); break;
            case "ForceSend": log.ForceSend(); break;
            case "NoBatching": log.batching = false; break;
            case "Send": log.Send(parts[1], parts.Length > 2 && parts[2] == "force"); break;
            case "Custom": log.CustomMetric(parts[1]); break;
            case "CustomGroup": log.CustomMetric(parts[1], Nullable(parts[2])); break;
            case "CustomUnique": log.CustomMetric(parts[1], Nullable(parts[2]), true); break;
            case "Counter": log.LevelCounterMetric(parts[1], parts[2]); break;
            case "CounterInt": log.LevelCounterMetric(parts[1], Int(parts[2])); break;
            case "CounterUnique": log.LevelCounterMetric(parts[1], parts[2], true); break;
            case "CounterIntUnique": log.LevelCounterMetric(parts[1], Int(parts[2]), true); break;
            case "Ranged": log.LevelRangedMetric(parts[1], parts[2], Int(parts[3])); break;
            case "RangedInt": log.LevelRangedMetric(parts[1], Int(parts[2]), Int(parts[3])); break;
            case "RangedUnique": log.LevelRangedMetric(parts[1], parts[2], Int(parts[3]), true); break;
            case "RangedIntUnique": log.LevelRangedMetric(parts[1], Int(parts[2]), Int(parts[3]), true); break;
            case "Average":
                log.LevelAverageMetric(parts[1], parts[2], double.Parse(parts[3], CultureInfo.InvariantCulture));
                break;
            case "AverageInt":
                log.LevelAverageMetric(parts[1], Int(parts[2]), double.Parse(parts[3], CultureInfo.InvariantCulture));
                break;
            case "AverageUnique":
                log.LevelAverageMetric(parts[1], parts[2], double.Parse(parts[3], CultureInfo.InvariantCulture), true);
                break;
            case "AverageIntUnique":
                log.LevelAverageMetric(parts[1], Int(parts[2]), double.Parse(parts[3], CultureInfo.InvariantCulture),
                                       true);
                break;
            case "Point":
                log.PointEvent(parts[1], parts[2], long.Parse(parts[3], CultureInfo.InvariantCulture),
                               long.Parse(parts[4], CultureInfo.InvariantCulture));
                break;
            case "Link": log.LinkClick(parts[1], parts[2], parts[3], Int(parts[4]), Int(parts[5]), Int(parts[6])); break;
            case "Level1": log.PlayerLevelEvent1(parts[1]); break;
            case "Level2": log.PlayerLevelEvent2(parts[1]); break;
            case "Level3": log.PlayerLevelEvent3(parts[1]); break;
            case "Level4": log.PlayerLevelEvent4(parts[1]); break;
            case "Level5": log.PlayerLevelEvent5(parts[1]); break;
            default: throw new ArgumentException(operation);
        }
    }

    static string Nullable(string text) { return text == "null" ? null : text; }

    static int Int(string text) { return int.Parse(text, CultureInfo.InvariantCulture); }

    // enabled, frozen, the held events, the batch's text (or "none") and the
    // two counters.
    public static string State()
    {
        PlayLog log = Log;
        return "enabled=" + (log.enabled ? "true" : "false") + " frozen=" + (log.frozen ? "true" : "false") +
               " held=[" + string.Join(" ", log.frozenQueue.ToArray()) + "] batch=" +
               (log.batch != null ? "[" + log.batch.data + "]" : "none") + " plays=" +
               log.plays.ToString(CultureInfo.InvariantCulture) + " playTime=" +
               log.playTimeEvents.ToString(CultureInfo.InvariantCulture);
    }

    public static int StoredViews() { return PlayLog.GetStoredCounter(PlayLog.ViewsKey); }

    public static void SetTimeScale(float scale) { Time.timeScale = scale; }

    // Uploads the batch by ForceSend: whether the log's next batch is the
    // uploaded one taken back from the pool, and its text then.
    public static string PooledBatchAfterForceSend()
    {
        PlayLogBatch uploaded = Log.batch;
        Log.ForceSend();
        return (object.ReferenceEquals(uploaded, Log.batch) ? "reused" : "new") + " [" + Log.batch.data + "]";
    }

    public static string TrackingPageText(string text) { return PlayLog.TrackingPageText(text); }
}
