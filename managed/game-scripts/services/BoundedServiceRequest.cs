using System;
using System.Globalization;
using OrvexEngine;

// One service request in flight, held to the client's bounds
// (ServiceSettings.maxReplyBytes and requestTimeoutSeconds). Its routine
// yields null and asks InFlight once a frame until the request is done or
// abandoned. A reply of more bytes than the reply bound (finished or still
// arriving), or a request not done within the time bound (real time, so that
// a paused game still ends it), is abandoned: the request is disposed, which
// ends its transfer, one log line names the request and the bound, and
// Abandonment gives the routine the error text for its failure.
//
// The size is seen by reading the bytes received so far, which copies them.
// That is done once the request is done and, while it is not, at a pace that
// follows the reply: every frame until two looks in a row have seen bytes
// (nothing to copy before; the pace is not known before), then after as many
// frames as the reply needs to cover half the room left below the bound at
// the pace it grew since the last look: every frame for a flood, which is so
// held past the bound by about what one frame brings, and now and then (at
// most MaxFramesBetweenLooks frames apart) for a slow reply or one that
// stopped growing, whose copy would cost each frame for little.
public sealed class BoundedServiceRequest
{
    const int MaxFramesBetweenLooks = 8;
    const string LinePrefix = "The service request ";
    const string AbandonedText = " was abandoned: ";
    const string ErrorPrefix = "The service request was abandoned: ";

    readonly WWW request;
    readonly string name;
    readonly int maxReplyBytes;
    readonly double timeoutSeconds;
    readonly float startTime;
    int framesSinceLook;
    int framesToNextLook = 1;
    int bytesSeen;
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
        bool done = request.isDone;
        bool late = !done && Time.realtimeSinceStartup - startTime > timeoutSeconds;
        if (done || late || ++framesSinceLook >= framesToNextLook)
            LookAtTheSize();
        if (abandonment != null)
            return false;
        if (late)
        {
            Abandon("it was not done within the time bound of " +
                    timeoutSeconds.ToString(CultureInfo.InvariantCulture) + " s");
            return false;
        }
        return !done;
    }

    // Reads the size; abandons a reply past the bound, else sets when to look
    // next.
    void LookAtTheSize()
    {
        int seen = request.bytes.Length;
        int before = bytesSeen;
        int growthPerFrame = (seen - before) / (framesSinceLook > 0 ? framesSinceLook : 1);
        bytesSeen = seen;
        framesSinceLook = 0;
        if (seen > maxReplyBytes)
        {
            Abandon("its reply passed the reply bound of " + Text(maxReplyBytes) + " bytes");
            return;
        }
        if (before == 0)
            framesToNextLook = 1;
        else if (growthPerFrame <= 0)
            framesToNextLook = MaxFramesBetweenLooks;
        else
            framesToNextLook = Math.Max(1, Math.Min(MaxFramesBetweenLooks, (maxReplyBytes - seen) / 2 / growthPerFrame));
    }

    void Abandon(string reason)
    {
        request.Dispose();
        abandonment = ErrorPrefix + reason + ".";
        Debug.Write(LinePrefix + name + AbandonedText + reason + " (" + Text(bytesSeen) + " bytes had arrived).");
    }

    static string Text(int number) { return number.ToString(CultureInfo.InvariantCulture); }
}
