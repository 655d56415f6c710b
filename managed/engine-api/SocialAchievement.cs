using System;

namespace OrvexEngine
{
// The local player's progress on one achievement.
public interface SocialAchievement
{
    string id { get; set; }
    // 0 to 100.
    double progressPercent { get; set; }
    bool completed { get; }
    bool hidden { get; }
    DateTime lastReportTime { get; }
}
}
