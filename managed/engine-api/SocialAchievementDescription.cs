namespace OrvexEngine
{
// How an achievement is presented to the player.
public interface SocialAchievementDescription
{
    string id { get; set; }
    string title { get; }
    string earnedText { get; }
    string unearnedText { get; }
    bool hidden { get; }
    int points { get; }
}
}
