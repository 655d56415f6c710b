// A leaderboard entry as the leaderboard requests give it
// (ServiceResponse.scoreList).
public partial class LeaderboardScore
{
}
