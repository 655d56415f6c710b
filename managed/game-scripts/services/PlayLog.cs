// The play-analytics event log the game drives, created by
// ServiceClient.Initialize (ServiceClient.Log).
public partial class PlayLog
{
}
