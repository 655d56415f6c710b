using System.Globalization;
using OrvexEngine;

// One service request in flight, held to the client's bounds
// (ServiceSettings.maxReplyBytes and requestTimeoutSeconds). Its routine
// yields null and asks InFlight once a frame until the request has ended,
// in one of three ways:
// - failed: done with the transport's error text (a refused connection, a
//   reply cut off, one past the transport's body limit). One log line names
//   the request and gives the error; the reply's bytes are never read, since
//   what arrived of a failed reply is no reply, and the request is disposed.
// - abandoned: not done within the time bound (real time, so that a paused
//   game still ends it), or a complete reply of more bytes than the reply
//   bound. The request is disposed, which ends its transfer, one log line
//   names the request and the bound, and Abandonment gives the routine the
//   error text for its failure.
// - replied: a complete reply within the reply bound, which ReplyText
//   decodes.
//
// A request's bytes are there to read only once it is done, and each read
// copies the whole body. The reply bound is checked on the request's size,
// which copies nothing, and only a reply within it is read, at most once:
// the first ReplyText decodes it from one read of its bytes and keeps the
// text. While a reply arrives, the transport's own body limit bounds what it
// holds, and the time bound ends a reply that stalls or never ends.
public sealed class BoundedServiceRequest
{
    const string LinePrefix = "The service request ";
    const string AbandonedText = " was abandoned: ";
    const string FailedText = " failed: ";
    const string ErrorPrefix = "The service request was abandoned: ";

    readonly WWW request;
    readonly string name;
    readonly int maxReplyBytes;
    readonly double timeoutSeconds;
    readonly float startTime;
    bool ended;
    string abandonment;
    string failure;
    bool replied;
    string replyText;

    // Posts the form to address now; name is the request's name for the log.
    public BoundedServiceRequest(string name, string address, WebForm form) : this(name, new WWW(address, form)) {}

    // Holds a request just started to the bounds, from now on; it disposes
    // the request once it failed or was abandoned.
    public BoundedServiceRequest(string name, WWW request)
    {
        ServiceSettings settings = ServiceSettings.Current;
        this.name = name;
        maxReplyBytes = settings.maxReplyBytes;
        timeoutSeconds = settings.requestTimeoutSeconds;
        startTime = Time.realtimeSinceStartup;
        this.request = request;
    }

    // The request's name in the log.
    public string Name { get { return name; } }

    // Why the request was abandoned, as the routine's error text; null while
    // it was not.
    public string Abandonment { get { return abandonment; } }

    // The transport's error text of a failed request; null otherwise.
    public string Failure { get { return failure; } }

    // True while the routine waits another frame. False once the request has
    // ended: failed, abandoned, or replied within the bounds.
    public bool InFlight()
    {
        if (ended)
            return false;
        if (request.isDone)
        {
            ended = true;
            string error = request.error;
            if (error != null)
            {
                // Nothing of it is read: its transfer's buffer goes at once.
                request.Dispose();
                failure = error;
                Debug.Write(LinePrefix + name + FailedText + ServiceRequest.LoggableText(error));
                return false;
            }
            int size = request.size;
            if (size > maxReplyBytes)
                Abandon("its reply passed the reply bound of " + Text(maxReplyBytes) + " bytes",
                        " (the reply has " + Text(size) + " bytes).");
            else
                replied = true;
            return false;
        }
        if (Time.realtimeSinceStartup - startTime > timeoutSeconds)
        {
            ended = true;
            Abandon("it was not done within the time bound of " +
                    timeoutSeconds.ToString(CultureInfo.InvariantCulture) + " s", ".");
            return false;
        }
        return true;
    }

    // The complete reply as text, as WWW.Text decodes it (with the charset
    // its content type names, else as UTF-8), read on the first call. Null
    // unless the request replied within the bounds.
    public string ReplyText()
    {
        if (replied && replyText == null)
            replyText = request.Text;
        return replyText;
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
