// Fixtures of the request routines' tests: the six named-values routines
// started directly on the client with its API objects, their responses
// described with their values, and the analytics routines started as the
// event log starts them.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using OrvexEngine;

public static class ServiceRoutineChecks
{
    static readonly List<ServiceRoutine> started = new List<ServiceRoutine>();
    static ServiceApiBase keptApi;

    // Fixed request codes in place of the derived ones.
    public static void UseCodes()
    {
        PlayStatsApi.sectionCode = "stats-section";
        GameVarsApi.sectionCode = "vars-section";
        GameVarsApi.loadAllCode = "vars-all";
        GameVarsApi.loadOneCode = "vars-one";
        LookupApi.sectionCode = "lookup-section";
        LookupApi.lookupCode = "lookup-action";
        LeaderboardApi.sectionCode = "board-section";
        LeaderboardApi.createPrivateCode = "board-create";
        LeaderboardApi.loadPrivateCode = "board-load";
    }

    static Dictionary<string, string> Parameters(string lines)
    {
        if (lines == "none")
            return null;
        Dictionary<string, string> parameters = new Dictionary<string, string>();
        foreach (string line in lines.Split('\n'))
        {
            int equals = line.IndexOf('=');
            if (equals > 0)
                parameters[line.Substring(0, equals)] = line.Substring(equals + 1);
        }
        return parameters;
    }

    // The routine of that name with its inputs (arguments separated by "|"),
    // and the API object whose table it fills.
    static ServiceRoutine Make(string routine, string arguments, out ServiceApiBase api)
    {
        string[] inputs = arguments.Split('|');
        switch (routine)
        {
            case "Load":
                api = ServiceClient.Stats;
                return new PlayStatsApi.LoadRoutine(api, inputs[0], inputs[1], Parameters(inputs[2]));
            case "LoadAll":
                api = ServiceClient.GameVars;
                return new GameVarsApi.LoadAllRoutine(api);
            case "LoadOne":
                api = ServiceClient.GameVars;
                return new GameVarsApi.LoadOneRoutine(api, inputs[0]);
            case "Lookup":
                api = ServiceClient.Lookup;
                return new LookupApi.LookupRoutine(api);
            case "CreatePrivate":
                api = ServiceClient.Leaderboards;
                return new LeaderboardApi.CreatePrivateRoutine(api, inputs[0], inputs[1] == "true", inputs[2]);
            case "LoadPrivate":
                api = ServiceClient.Leaderboards;
                return new LeaderboardApi.LoadPrivateRoutine(api, inputs[0]);
        }
        throw new ArgumentException(routine);
    }

    public static void Start(string routine, string arguments)
    {
        ServiceApiBase api;
        ServiceRoutine made = Make(routine, arguments, out api);
        keptApi = api;
        started.Add(made);
        ServiceClient.instance.StartCoroutine(made);
    }

    // Every routine started has ended.
    public static bool AllFinished()
    {
        foreach (ServiceRoutine routine in started)
        {
            if (routine.State != -1)
                return false;
        }
        return true;
    }

    // The response stored under the key in the last started routine's API
    // object (kept when the client is destroyed); "none" when none is stored.
    public static string Stored(string key)
    {
        ServiceResponse response;
        if (!keptApi.responses.TryGetValue(key, out response))
            return "none";
        List<string> values = new List<string>();
        foreach (KeyValuePair<string, string> value in response.values)
            values.Add(value.Key + "=" + value.Value);
        values.Sort(StringComparer.Ordinal);
        return "success=" + (response.success ? "true" : "false") + " code=" +
               response.errorCode.ToString(CultureInfo.InvariantCulture) + " values={" +
               string.Join(",", values.ToArray()) + "}";
    }

    // The stored response's error message (ServiceResponse.ErrorMessage).
    public static string StoredMessage(string key) { return keptApi.responses[key].ErrorMessage; }

    // The stored response's object members, in its enumeration order.
    public static string ObjectKeys(string key)
    {
        List<string> keys = new List<string>();
        foreach (DictionaryEntry entry in keptApi.responses[key].jsonObject)
            keys.Add((string)entry.Key);
        return string.Join(" ", keys.ToArray());
    }

    // What Reset and Dispose do to a fresh routine.
    public static string ResetAndDispose()
    {
        ServiceRoutine routine = new LookupApi.LookupRoutine(new ServiceApiBase());
        string reset;
        try
        {
            routine.Reset();
            reset = "none";
        }
        catch (NotSupportedException)
        {
            reset = "NotSupportedException";
        }
        routine.Dispose();
        return reset + " state=" + routine.State.ToString(CultureInfo.InvariantCulture) + " next=" +
               (routine.MoveNext() ? "true" : "false");
    }

    public static void PostRaw(string text) { ServiceClient.Log.PostRaw(text); }

    public static void PostEvents(string text)
    {
        ServiceClient.instance.StartCoroutine(new ServiceRequest.PostEventsRoutine(text));
    }

    public static string Loggable(string text) { return ServiceRequest.LoggableText(text); }

    // Managed bytes allocated so far on the calling thread (the one that runs
    // the routines).
    public static long AllocatedBytes() { return GC.GetAllocatedBytesForCurrentThread(); }

    public static string Repeat(string text, int count)
    {
        StringBuilder repeated = new StringBuilder();
        for (int index = 0; index < count; ++index)
            repeated.Append(text);
        return repeated.ToString();
    }
}
