using System.Globalization;
using OrvexEngine;

// The analytics upload's addresses: hostAddress and gameQuery, built once by
// SetUpAddresses during ServiceClient.Initialize (so they keep the scheme the
// client had then), and the raw text post. No object of the class is made.
public partial class RawPostApi : ServiceApiBase
{
    public const string RawTextField = "text";

    public static string hostAddress;
    public static string gameQuery;

    public static void SetUpAddresses()
    {
        ComposeAddresses();
    }

    static partial void ComposeAddresses();

    // The scheme the client uses now, the game code and the analytics host
    // suffix; the game-id query without the service's cache suffix.
    static partial void ComposeAddresses()
    {
        ServiceSettings settings = ServiceSettings.Current;
        hostAddress = (ServiceClient.UseSecureAddresses ? settings.secureSchemePrefix : settings.plainSchemePrefix) +
                      ServiceClient.GameCode + settings.analyticsHostSuffix;
        gameQuery = ServiceRequest.GameIdParameterPrefix + ServiceClient.GameId.ToString(CultureInfo.InvariantCulture);
    }

    // Posts the text on the client; nothing without one.
    public static void StartPost(string text)
    {
        ServiceClient client = ServiceClient.instance;
        if (client != null)
            client.StartCoroutine(new PostRoutine(text));
    }

    // One form field holding the escaped text, posted to the analytics host
    // and held to the client's bounds; the reply is not read.
    public sealed class PostRoutine : ServiceRoutine
    {
        readonly string text;
        BoundedServiceRequest request;

        public PostRoutine(string text)
        {
            this.text = text;
        }

        public override bool MoveNext()
        {
            switch (state)
            {
                case 0:
                    string address = hostAddress + ServiceSettings.Current.rawPostPath + gameQuery +
                                     ServiceRequest.RandomParameterPrefix +
                                     ServiceRequest.DrawRandom().ToString(CultureInfo.InvariantCulture) +
                                     ServiceRequest.AddressTerminator;
                    WebForm form = new WebForm();
                    form.AddField(RawTextField, WWW.EscapeText(text));
                    request = new BoundedServiceRequest(RequestName, address, form);
                    state = 1;
                    return true;
                case 1:
                    return request.InFlight() || Finish();
                default:
                    return false;
            }
        }
    }
}
