using System;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
// One achievement as the native side fills it (by field name).
public struct GcAchievementData
{
    public string identifier;
    public double progressPercent;
    public int completed;
    public int hidden;
    // Seconds since 1970-01-01 00:00:00.
    public int lastReportTime;

    public Achievement ToAchievement()
    {
        return new Achievement(identifier, progressPercent, completed != 0, hidden != 0,
                               new DateTime(1970, 1, 1, 0, 0, 0, 0).AddSeconds(lastReportTime));
    }
}
}
