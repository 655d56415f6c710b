// Fixtures of the service client's tests: the client's state as text, the
// number of client objects, a coroutine on the client that journals its
// frames, and the client's destruction.
using System.Collections;
using System.Globalization;
using OrvexEngine;

public static class ServiceClientChecks
{
    public static string State()
    {
        if (ServiceClient.instance == null)
            return "none";
        return "id=" + ServiceClient.GameId.ToString(CultureInfo.InvariantCulture) + " code=" +
               ServiceClient.GameCode + " page=" + ServiceClient.PageAddress + " secure=" +
               (ServiceClient.UseSecureAddresses ? "true" : "false") + " object=" + ServiceClient.instance.name +
               " apis=" + (ServiceClient.Log != null && ServiceClient.Stats != null && ServiceClient.Leaderboards != null &&
                           ServiceClient.PlayerLevels != null && ServiceClient.Lookup != null &&
                           ServiceClient.Links != null && ServiceClient.GameVars != null &&
                           ServiceClient.DataStore != null
                           ? "all"
                           : "missing");
    }

    public static string DataPath() { return Application.dataPath; }

    // The request bounds a settings file of this text gives.
    public static string Bounds(string text)
    {
        ServiceSettings settings = ServiceSettings.ReadText(text, "bench.json");
        return settings.maxReplyBytes.ToString(CultureInfo.InvariantCulture) + " bytes, " +
               settings.requestTimeoutSeconds.ToString(CultureInfo.InvariantCulture) + " s";
    }

    public static int ClientCount() { return Object.FindObjectsOfType(typeof(ServiceClient)).Length; }

    public static void StartTicker() { ServiceClient.instance.StartCoroutine(Ticker()); }

    static IEnumerator Ticker()
    {
        for (;;)
        {
            Journal.Add("Tick");
            yield return null;
        }
    }

    public static void DestroyClient() { Object.Destroy(ServiceClient.instance.gameObject); }

    public static void ReportException()
    {
        ServiceClient.LogExceptionReport(null, new System.UnhandledExceptionEventArgs(
                                                   new System.InvalidOperationException("bench report"), false));
    }
}
