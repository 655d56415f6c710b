// The analytics upload's addresses: hostAddress and gameQuery, built once by
// SetUpAddresses during ServiceClient.Initialize (so they keep the scheme the
// client had then). No object of the class is made.
public partial class RawPostApi : ServiceApiBase
{
    public static string hostAddress;
    public static string gameQuery;

    public static void SetUpAddresses()
    {
        ComposeAddresses();
    }

    static partial void ComposeAddresses();
}
