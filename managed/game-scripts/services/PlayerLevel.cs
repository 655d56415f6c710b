// A player-made level as the player-level requests give it
// (ServiceResponse.levelList).
public partial class PlayerLevel
{
}
