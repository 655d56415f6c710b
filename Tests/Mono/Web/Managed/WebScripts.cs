using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using System.Threading;
using OrvexEngine;

// What the scripts saw, read and cleared by the tests.
public static class Journal
{
    static StringBuilder s_Text = new StringBuilder();

    public static void Add(string entry)
    {
        if (s_Text.Length != 0)
            s_Text.Append(' ');
        s_Text.Append(entry);
    }

    public static string Take()
    {
        string text = s_Text.ToString();
        s_Text.Length = 0;
        return text;
    }
}

// Fetches Url in a coroutine and journals the request before and after the
// wait.
public class Fetcher : MonoBehaviour
{
    public static string Url;

    IEnumerator Start()
    {
        WWW request = new WWW(Url);
        Journal.Add("started " + request.isDone + " " + request.bytes.Length);
        yield return request;
        Journal.Add("resumed " + request.isDone + " " + (request.error == null ? "no-error" : request.error) + " [" +
                    Encoding.UTF8.GetString(request.bytes) + "] [" + request.Text + "]");
    }
}

public static class WebProbe
{
    // A form of fields whose names and values need escaping, in this order.
    public static WWW PostForm(string url)
    {
        WebForm form = new WebForm();
        form.AddField("a b", "x y");
        form.AddField("amp", "&");
        form.AddField("eq", "=");
        form.AddField("plus", "+");
        form.AddField("na\u00efve", "caf\u00e9");
        return new WWW(url, form);
    }

    public static void SetFetchUrl(string url) { Fetcher.Url = url; }

    public static WWW Get(string url) { return new WWW(url); }

    public static WWW PostNullForm(string url) { return new WWW(url, null); }

    // Starts a request (on the main thread, where requests start) and drops
    // it at once for the collector.
    public static void StartAndDrop(string url) { new WWW(url); }

    static void DropOnOwnThread(ThreadStart make)
    {
        Thread maker = new Thread(make);
        maker.Start();
        maker.Join();
    }

    // Every reader of a disposed request, with what it raised.
    public static string ReadDisposed(WWW request)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Raised(delegate { bool unused = request.isDone; }));
        text.Append(Raised(delegate { string unused = request.error; }));
        text.Append(Raised(delegate { string unused = request.responseHeadersString; }));
        text.Append(Raised(delegate { byte[] unused = request.bytes; }));
        text.Append(Raised(delegate { int unused = request.size; }));
        return text.ToString();
    }

    static string Raised(Action read)
    {
        try
        {
            read();
            return "none;";
        }
        catch (Exception exception)
        {
            return exception.GetType().Name + ":" + exception.Message + ";";
        }
    }

    // Binds a native request to a WWW made without its constructor and drops
    // it for the collector. Made on a thread of its own, which ends, so that
    // no stale copy on the caller's stack keeps the object alive.
    public static void BindAndDrop(IntPtr native)
    {
        DropOnOwnThread(delegate() {
            WWW request = (WWW)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(WWW));
            typeof(WWW)
                .GetField("m_Ptr", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic)
                .SetValue(request, native);
        });
    }

    public static void Collect()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }

    // Entries in ordinal key order: "KEY=value|...".
    public static string Describe(Dictionary<string, string> headers)
    {
        List<string> keys = new List<string>(headers.Keys);
        keys.Sort(string.CompareOrdinal);
        StringBuilder text = new StringBuilder();
        foreach (string key in keys)
            text.Append(key).Append('=').Append(headers[key]).Append('|');
        return text.ToString();
    }

    public static string DescribeTable(Hashtable headers)
    {
        StringBuilder text = new StringBuilder();
        foreach (DictionaryEntry entry in headers)
            text.Append(entry.Key).Append('=').Append(entry.Value).Append('|');
        return text.ToString();
    }

    public static string EscapeWithEngine(string text) { return WWW.EscapeText(text); }

    public static string EscapeWithClassLibrary(string text) { return Uri.EscapeDataString(text); }
}
