using OrvexEngine;

// One load of the game's leaderboard, made per sign-in: the board being
// loaded and the handler of its score load, which hands the board to the
// social manager whatever the outcome.
public class LeaderboardRequest
{
    public SocialLeaderboard board;

    public void OnScoresLoaded(bool success)
    {
        if (success)
            Debug.Write("Game Center: leaderboard " + board.id + " loaded: " + success);
        else
            Debug.Write("Game Center: the leaderboard could not be loaded.");
        SocialManager.leaderboard = board;
    }
}
