using System.Collections.Generic;
using System.Globalization;

// A service API of the client, created by ServiceClient.Initialize:
// statistics queries. Its request codes (derived from the API key by
// SetUpCodes, never kept in the clear, never logged) and its operations join
// through DeriveCodes and the rest of the class. Each operation starts one
// LoadRoutine, whose named values are stored under the operation's key.
public partial class PlayStatsApi : ServiceApiBase
{
    public const string ViewsKey = "views";
    public const string PlaysKey = "plays";
    public const string PlayTimeKey = "playtime";
    public const string CustomKey = "custommetric";
    public const string LevelCounterKey = "levelcounter";
    public const string LevelRangedKey = "levelranged";
    public const string LevelAverageKey = "levelaverage";

    public const string DayField = "day";
    public const string MonthField = "month";
    public const string YearField = "year";
    public const string MetricField = "metric";
    public const string LevelField = "level";

    const string SectionText = "playstats";
    const string ViewsText = "playstats.views";
    const string PlaysText = "playstats.plays";
    const string PlayTimeText = "playstats.playtime";
    const string CustomText = "playstats.custom";
    const string LevelCounterText = "playstats.levelcounter";
    const string LevelRangedText = "playstats.levelranged";
    const string LevelAverageText = "playstats.levelaverage";

    public static string viewsCode;
    public static string playsCode;
    public static string playTimeCode;
    public static string customMetricCode;
    public static string levelCounterCode;
    public static string levelRangedCode;
    public static string levelAverageCode;

    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);

    static partial void DeriveCodes(string apiKey)
    {
        sectionCode = ServiceTexts.Code(SectionText, apiKey);
        viewsCode = ServiceTexts.Code(ViewsText, apiKey);
        playsCode = ServiceTexts.Code(PlaysText, apiKey);
        playTimeCode = ServiceTexts.Code(PlayTimeText, apiKey);
        customMetricCode = ServiceTexts.Code(CustomText, apiKey);
        levelCounterCode = ServiceTexts.Code(LevelCounterText, apiKey);
        levelRangedCode = ServiceTexts.Code(LevelRangedText, apiKey);
        levelAverageCode = ServiceTexts.Code(LevelAverageText, apiKey);
    }

    public void Views() { Views(0, 0, 0); }
    public void Views(int day, int month, int year) { QueryGeneral(ViewsKey, viewsCode, day, month, year); }

    public void Plays() { Plays(0, 0, 0); }
    public void Plays(int day, int month, int year) { QueryGeneral(PlaysKey, playsCode, day, month, year); }

    public void PlayTime() { PlayTime(0, 0, 0); }
    public void PlayTime(int day, int month, int year) { QueryGeneral(PlayTimeKey, playTimeCode, day, month, year); }

    public void CustomMetric(string metric) { CustomMetric(metric, 0, 0, 0); }

    public void CustomMetric(string metric, int day, int month, int year)
    {
        Dictionary<string, string> parameters = DateParameters(day, month, year);
        parameters[MetricField] = metric;
        StartQuery(CustomKey, customMetricCode, parameters);
    }

    public void LevelCounterMetric(string metric, string level) { LevelCounterMetric(metric, level, 0, 0, 0); }
    public void LevelCounterMetric(string metric, int level) { LevelCounterMetric(metric, Decimal(level), 0, 0, 0); }

    public void LevelCounterMetric(string metric, int level, int day, int month, int year)
    {
        LevelCounterMetric(metric, Decimal(level), day, month, year);
    }

    public void LevelCounterMetric(string metric, string level, int day, int month, int year)
    {
        QueryLevelMetric(LevelCounterKey, levelCounterCode, metric, level, day, month, year);
    }

    public void LevelRangedMetric(string metric, string level) { LevelRangedMetric(metric, level, 0, 0, 0); }
    public void LevelRangedMetric(string metric, int level) { LevelRangedMetric(metric, Decimal(level), 0, 0, 0); }

    public void LevelRangedMetric(string metric, int level, int day, int month, int year)
    {
        LevelRangedMetric(metric, Decimal(level), day, month, year);
    }

    public void LevelRangedMetric(string metric, string level, int day, int month, int year)
    {
        QueryLevelMetric(LevelRangedKey, levelRangedCode, metric, level, day, month, year);
    }

    public void LevelAverageMetric(string metric, string level) { LevelAverageMetric(metric, level, 0, 0, 0); }
    public void LevelAverageMetric(string metric, int level) { LevelAverageMetric(metric, Decimal(level), 0, 0, 0); }

    public void LevelAverageMetric(string metric, int level, int day, int month, int year)
    {
        LevelAverageMetric(metric, Decimal(level), day, month, year);
    }

    public void LevelAverageMetric(string metric, string level, int day, int month, int year)
    {
        QueryLevelMetric(LevelAverageKey, levelAverageCode, metric, level, day, month, year);
    }

    // Day, month and year only (views, plays, play time).
    void QueryGeneral(string resultKey, string actionCode, int day, int month, int year)
    {
        StartQuery(resultKey, actionCode, DateParameters(day, month, year));
    }

    // Day, month, year, metric and level (the three level metrics).
    void QueryLevelMetric(string resultKey, string actionCode, string metric, string level, int day, int month,
                          int year)
    {
        Dictionary<string, string> parameters = DateParameters(day, month, year);
        parameters[MetricField] = metric;
        parameters[LevelField] = level;
        StartQuery(resultKey, actionCode, parameters);
    }

    void StartQuery(string resultKey, string actionCode, Dictionary<string, string> parameters)
    {
        StartRoutine(new LoadRoutine(this, resultKey, actionCode, parameters));
    }

    static Dictionary<string, string> DateParameters(int day, int month, int year)
    {
        Dictionary<string, string> parameters = new Dictionary<string, string>();
        parameters[DayField] = Decimal(day);
        parameters[MonthField] = Decimal(month);
        parameters[YearField] = Decimal(year);
        return parameters;
    }

    static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }
}
