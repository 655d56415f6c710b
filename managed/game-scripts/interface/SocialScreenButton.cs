using OrvexEngine;

// Opens the platform's leaderboard screen on a click.
public class SocialScreenButton : MonoBehaviour
{
    void OnPressClick() { SocialManager.ShowLeaderboard(); }
}
