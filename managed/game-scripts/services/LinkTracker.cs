// Link opening and click counting, created by ServiceClient.Initialize
// (ServiceClient.Links).
public partial class LinkTracker
{
}
