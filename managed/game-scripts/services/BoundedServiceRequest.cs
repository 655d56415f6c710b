using System.Globalization;
using OrvexEngine;

// One service request in flight, held to the client's bounds
// (ServiceSettings.maxReplyBytes and requestTimeoutSeconds). Its routine
// yields null and asks InFlight once a frame until the request is done or
// abandoned. A request not done within the time bound (real time, so that a
// paused game still ends it), or whose finished reply has more bytes than
// the reply bound, is abandoned: the request is disposed, which ends its
// transfer, one log line names the request and the bound, and Abandonment
// gives the routine the error text for its failure.
//
// A request's bytes are there to read only once it is done, so the reply
// bound is checked on the finished reply, before anything decodes it. While
// a reply arrives, the transport's own body limit bounds what it holds, and
// the time bound ends a reply that stalls or never ends.
public sealed class BoundedServiceRequest
{
    const string LinePrefix = "The service request ";
    const string AbandonedText = " was abandoned: ";
    const string ErrorPrefix = "The service request was abandoned: ";

    readonly WWW request;
    readonly string name;
    readonly int maxReplyBytes;
    readonly double timeoutSeconds;
    readonly float startTime;
    string abandonment;

    // Posts the form to address now; name is the request's name for the log.
    public BoundedServiceRequest(string name, string address, WebForm form)
    {
        ServiceSettings settings = ServiceSettings.Current;
        this.name = name;
        maxReplyBytes = settings.maxReplyBytes;
        timeoutSeconds = settings.requestTimeoutSeconds;
        startTime = Time.realtimeSinceStartup;
        request = new WWW(address, form);
    }

    // The request; disposed once abandoned.
    public WWW Request { get { return request; } }

    // Why the request was abandoned, as the routine's error text; null while
    // it was not.
    public string Abandonment { get { return abandonment; } }

    // True while the routine waits another frame. False once the request is
    // done within the bounds (its reply may be read) or abandoned.
    public bool InFlight()
    {
        if (abandonment != null)
            return false;
        if (request.isDone)
        {
            int size = request.bytes.Length;
            if (size > maxReplyBytes)
                Abandon("its reply passed the reply bound of " + Text(maxReplyBytes) + " bytes",
                        " (the reply has " + Text(size) + " bytes).");
            return false;
        }
        if (Time.realtimeSinceStartup - startTime > timeoutSeconds)
        {
            Abandon("it was not done within the time bound of " +
                    timeoutSeconds.ToString(CultureInfo.InvariantCulture) + " s", ".");
            return false;
        }
        return true;
    }

    // lineEnd closes the log line after the reason.
    void Abandon(string reason, string lineEnd)
    {
        request.Dispose();
        abandonment = ErrorPrefix + reason + ".";
        Debug.Write(LinePrefix + name + AbandonedText + reason + lineEnd);
    }

    static string Text(int number) { return number.ToString(CultureInfo.InvariantCulture); }
}
