using System.Globalization;
using OrvexEngine;

public static partial class ServiceRequest
{
    // The event upload's address parts and its one-field form (which only
    // makes the request a POST).
    public const string PageParameter = "&page=";
    public const string EventFormText = "e";
    public const int EventRandomLimit = 1000000;
    const string EventReplyLinePrefix = "Event upload reply: ";

    // Posts one batch of events, whose text goes into the address as it is
    // (its fields are escaped and its separators stand unescaped), held to the
    // client's bounds, and logs the reply; a failed or abandoned request's
    // line stands in its place. A lost batch shows in the log and is not
    // sent again.
    public sealed class PostEventsRoutine : ServiceRoutine
    {
        readonly string events;
        BoundedServiceRequest request;

        public PostEventsRoutine(string events)
        {
            this.events = events;
        }

        public override bool MoveNext()
        {
            switch (state)
            {
                case 0:
                    WebForm form = new WebForm();
                    form.AddField(EventFormText, EventFormText);
                    string address = hostAddress + ServiceSettings.Current.eventPath + events +
                                     GameIdParameterPrefix + ServiceClient.GameId.ToString(CultureInfo.InvariantCulture) +
                                     PageParameter + EscapeValue(ServiceClient.PageAddress) + RandomParameterPrefix +
                                     (DrawRandom() % EventRandomLimit).ToString(CultureInfo.InvariantCulture) +
                                     AddressTerminator;
                    request = new BoundedServiceRequest(RequestName, address, form);
                    state = 1;
                    return true;
                case 1:
                    if (request.InFlight())
                        return true;
                    // A failed or abandoned request has written its own line.
                    if (request.Failure == null && request.Abandonment == null)
                        Debug.Write(EventReplyLinePrefix + LoggableText(request.ReplyText()));
                    return Finish();
                default:
                    return false;
            }
        }
    }
}
