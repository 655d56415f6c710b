namespace OrvexEngine.SocialPlatforms.GameCenter
{
// One achievement description as the native side fills it (by field name).
public struct GcAchievementDescriptionData
{
    public string identifier;
    public string title;
    public Texture2D image;
    public string earnedText;
    public string unearnedText;
    public int hidden;
    public int points;

    public AchievementDescription ToAchievementDescription()
    {
        return new AchievementDescription(identifier, title, image, earnedText, unearnedText, hidden != 0, points);
    }
}
}
