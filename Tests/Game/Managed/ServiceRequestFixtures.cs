// Fixtures of the service protocol's tests: the client's settings and seams
// fixed, requests built and described as text, requests posted through the
// engine's web request on the client's coroutine host, and responses
// described for comparison.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using OrvexEngine;

public static class ServiceBench
{
    // The time bound of the bench's settings, seconds of game time. The
    // bench's clock moves a frame's time however briefly a frame lasts (the
    // default bound passes in about a second of waiting), so that bound would
    // race the loopback servers' threads and the transport's idle timeout,
    // which keep time on their own. This one lies beyond every wait of the
    // bench; a test of the time bound sets its own (UseBounds).
    public const double UnreachedTimeBoundSeconds = 3600.0;

    // The settings the client composes its addresses of: the defaults, with
    // the prefixes and the host suffixes (both hosts') replaced where the
    // text is not empty, and the unreached time bound.
    public static void UseSettings(string plainPrefix, string securePrefix, string hostSuffix)
    {
        ServiceSettings settings = new ServiceSettings();
        settings.requestTimeoutSeconds = UnreachedTimeBoundSeconds;
        if (plainPrefix.Length > 0)
            settings.plainSchemePrefix = plainPrefix;
        if (securePrefix.Length > 0)
            settings.secureSchemePrefix = securePrefix;
        if (hostSuffix.Length > 0)
        {
            settings.hostSuffix = hostSuffix;
            settings.analyticsHostSuffix = hostSuffix;
        }
        ServiceSettings.UseForTests(settings);
    }

    // The request bounds of the settings in use.
    public static void UseBounds(int maxReplyBytes, double requestTimeoutSeconds)
    {
        ServiceSettings.Current.maxReplyBytes = maxReplyBytes;
        ServiceSettings.Current.requestTimeoutSeconds = requestTimeoutSeconds;
    }

    static string lastReplyText;

    // Reads the reply of a finished request held to the bounds as the
    // routines do (InFlight, then its text); answers the managed bytes that
    // took on this thread.
    public static long ReadBoundedReply(WWW request)
    {
        long before = GC.GetAllocatedBytesForCurrentThread();
        BoundedServiceRequest bounded = new BoundedServiceRequest("ServiceBench.ReadBoundedReply", request);
        lastReplyText = bounded.InFlight() ? null : bounded.ReplyText();
        return GC.GetAllocatedBytesForCurrentThread() - before;
    }

    // The text ReadBoundedReply read, without its leading spaces; "<null>"
    // for none.
    public static string LastReplyText() { return lastReplyText == null ? "<null>" : lastReplyText.TrimStart(' '); }

    public static void Initialize(long gameId, string gameCode, string apiKey)
    {
        ServiceClient.Initialize(gameId, gameCode, apiKey);
    }

    public static void EnableSecureAddresses() { ServiceClient.EnableSecureAddresses(); }

    // The clock at 2026-12-16 17:30:00 local time plus seconds, and a fixed
    // random address parameter.
    public static void FixSeams(double seconds, int random)
    {
        DateTime time = new DateTime(2026, 12, 16, 17, 30, 0).AddTicks((long)Math.Round(seconds * 1e7));
        ServiceRequest.clock = () => time;
        ServiceRequest.randomDraw = () => random;
    }

    // The request addresses: the service's host, game query and service
    // address, and the analytics upload's host.
    public static string Addresses()
    {
        return ServiceRequest.hostAddress + " " + ServiceRequest.gameQuery + " " + ServiceRequest.apiAddress + " " +
               (RawPostApi.hostAddress ?? "null");
    }
}

public static class ServiceRequestChecks
{
    static ServiceApiBase api = new ServiceApiBase();
    const string ResultKey = "bench";
    static bool done;

    public static string Escape(string text) { return ServiceRequest.EscapeValue(text); }

    // Both digests of the text, separated by a space.
    public static string Digests(string text) { return HashText.Md5Hex(text) + " " + HashText.Base64Utf8(text); }

    // Parameters as lines of name=value, in that order.
    static Dictionary<string, string> Parameters(string lines)
    {
        Dictionary<string, string> parameters = new Dictionary<string, string>();
        foreach (string line in lines.Split('\n'))
        {
            int equals = line.IndexOf('=');
            if (equals > 0)
                parameters[line.Substring(0, equals)] = line.Substring(equals + 1);
        }
        return parameters;
    }

    // The built request as its address, a line break and the form's body.
    public static string Build(string sectionCode, string actionCode, string parameters)
    {
        string address;
        WebForm form = ServiceRequest.BuildRequest(sectionCode, actionCode, Parameters(parameters), out address);
        return address + "\n" + Encoding.ASCII.GetString(form.Body);
    }

    // The items sorted as AddSignature sorts them (lines in, spaces out).
    public static string SortedAsSigned(string lines)
    {
        string[] items = lines.Split('\n');
        Array.Sort(items);
        return string.Join(" ", items);
    }

    // Builds, posts and reads one request on the client's coroutine host; to
    // addressOverride instead of the built address when that is not empty.
    public static void Post(string sectionCode, string actionCode, string parameters, string addressOverride)
    {
        done = false;
        ServiceClient.instance.StartCoroutine(Exchange(sectionCode, actionCode, Parameters(parameters),
                                                       addressOverride));
    }

    static IEnumerator Exchange(string sectionCode, string actionCode, Dictionary<string, string> parameters,
                                string addressOverride)
    {
        string address;
        WebForm form = ServiceRequest.BuildRequest(sectionCode, actionCode, parameters, out address);
        WWW request = new WWW(addressOverride.Length > 0 ? addressOverride : address, form);
        yield return request;
        api.SetResponse(ServiceRequest.ProcessReply(request), ResultKey);
        done = true;
    }

    public static bool Done() { return done; }

    public static string LastResponse() { return Describe(api.GetResponse(ResultKey)); }

    public static string NullRequest() { return Describe(ServiceRequest.ProcessReply(null)); }

    public static string NoStoredResponse() { return Describe(new ServiceApiBase().GetResponse(ResultKey)); }

    public static string Describe(ServiceResponse response)
    {
        return "success=" + (response.success ? "true" : "false") + " code=" +
               response.errorCode.ToString(CultureInfo.InvariantCulture) + " message=" +
               (response.message ?? "null") + " object=" +
               (response.jsonObject != null ? JsonChecks.Describe(response.jsonObject) : "none") + " array=" +
               (response.jsonArray != null ? JsonChecks.Describe(response.jsonArray) : "none");
    }

    public static string ErrorMessage(int code, string message, bool success)
    {
        ServiceResponse response = ServiceResponse.ErrorCode(code);
        response.message = message.Length > 0 ? message : null;
        response.success = success;
        return response.ErrorMessage;
    }

    // A reply nested depth levels deep in its data member.
    public static string NestedReply(int depth)
    {
        return "{\"status\":1,\"errorcode\":0,\"data\":" + new string('[', depth) + new string(']', depth) + "}";
    }
}
