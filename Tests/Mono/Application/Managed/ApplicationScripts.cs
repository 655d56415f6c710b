using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using System.Threading;
using OrvexEngine;

// A script component the resources hold on a prefab.
public class Holder : MonoBehaviour {}

// What the scripts saw, read and cleared by the tests.
public static class Journal
{
    static StringBuilder s_Text = new StringBuilder();

    public static void Add(string entry)
    {
        lock (s_Text)
        {
            if (s_Text.Length != 0)
                s_Text.Append(' ');
            s_Text.Append(entry);
        }
    }

    public static string Take()
    {
        lock (s_Text)
        {
            string text = s_Text.ToString();
            s_Text.Length = 0;
            return text;
        }
    }
}

// Waits for a background level load, kept across the load.
public class LevelWaiter : MonoBehaviour
{
    IEnumerator Start()
    {
        OrvexEngine.Object.DontDestroyOnLoad(gameObject);
        AsyncOperation operation = Application.LoadLevelInBackground(2);
        Journal.Add("requested " + operation.isDone);
        yield return operation;
        Journal.Add("resumed " + operation.isDone + " " + Application.loadedLevel + " " + Application.loadedLevelName);
    }
}

// Waits for a user-authorization request.
public class AuthorizationWaiter : MonoBehaviour
{
    public static AsyncOperation Pending;

    IEnumerator Start()
    {
        Pending = Application.RequestUserAuthorization(4);
        yield return Pending;
        Journal.Add("answered " + Application.HasUserAuthorization(4));
    }
}

public static class ApplicationProbe
{
    public static string Constants()
    {
        return Application.platform + " " + Application.isEditor + " " + Application.isWebPlayer + " " +
               Application.webSecurityEnabled + " [" + Application.webSecurityHostUrl + "] " +
               Application.streamedBytes + " " + Application.GetStreamProgressForLevel("anything") + " " +
               Application.levelCount + " " + Application.CanStreamedLevelBeLoaded(3) + " " +
               Application.CanStreamedLevelBeLoaded(-1) + " " + Application.CanStreamedLevelBeLoaded(2) + " " +
               Application.GetStreamProgressForLevel(-1) + " " + Application.GetStreamProgressForLevel(2) + " " +
               Application.CanStreamedLevelBeLoaded("mEnU") + " " + Application.CanStreamedLevelBeLoaded("Nowhere") + " " +
               Application.isPlaying + " " + Application.loadedLevel + " [" + Application.loadedLevelName + "] [" +
               Application.absoluteURL + "] [" + Application.srcValue + "] " + Application.orvexVersion;
    }

    public static bool LoadUnknownLevel() { return Application.LoadLevelInBackground("Nowhere") == null; }
    public static AsyncOperation LoadLevelByName(string name) { return Application.LoadLevelInBackground(name); }
    public static bool IsDone(AsyncOperation operation) { return operation.isDone; }
    public static string Paths()
    {
        return Application.dataPath + "|" + Application.streamingAssetsPath + "|" + Application.persistentDataPath + "|" +
               Application.temporaryCachePath;
    }
    public static void Quit() { Application.Quit(); }
    public static void OpenURL(string url) { Application.OpenURL(url); }
    public static void CancelQuit() { Application.CancelQuit(); }
    public static void Screenshot(string name, int superSize) { Application.CaptureScreenshot(name, superSize); }
    public static void LoadNowByIndex(int index) { Application.LoadLevelNow(index); }
    public static void LoadNowByName(string name) { Application.LoadLevelNow(name); }
    public static void AddNowByIndex(int index) { Application.AddLevelNow(index); }
    public static void AddNowByName(string name) { Application.AddLevelNow(name); }
    public static AsyncOperation AddInBackground(string name) { return Application.AddLevelInBackground(name); }

    static object CallInternal(string name, params object[] arguments)
    {
        MethodInfo method = typeof(Application).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
        return method.Invoke(null, arguments);
    }

    // Each value's script literal, one per line.
    public static string ScriptLiterals()
    {
        object[] values = {
            null, "plain", "say \"hi\"\n", "back\\slash", 42, (short)-7, 7u, (ushort)8, (byte)255, 1.5f, 2.25,
            'x', '"', new int[] { 1, 2 }, new List<object> { "a", null, 3 }, new object[0], DayOfWeek.Monday,
        };
        StringBuilder text = new StringBuilder();
        foreach (object value in values)
            text.Append((string)CallInternal("ToScriptLiteral", value)).Append('\n');
        return text.ToString();
    }

    public static string CallTexts()
    {
        return (string)CallInternal("BuildCallText", "f", new object[0]) + "\n" +
               (string)CallInternal("BuildCallText", "show", new object[] { 1, "two", null }) + "\n";
    }

    public static void EvaluateInPage(string script) { Application.EvaluateInPage(script); }
    public static void CallPageFunction() { Application.CallPageFunction("alert", "hi", 3); }

    public static string Preferences()
    {
        StringBuilder text = new StringBuilder();
        PlayerPrefs.StoreInt("count", 7);
        PlayerPrefs.StoreFloat("volume", 0.5f);
        PlayerPrefs.StoreString("name", "Ada");
        PlayerPrefs.StoreString(null, "empty key");
        text.Append(PlayerPrefs.GetInt("count") + " " + PlayerPrefs.GetFloat("volume") + " " + PlayerPrefs.GetString("name"));
        text.Append(" | " + PlayerPrefs.GetFloat("count", -1f) + " " + PlayerPrefs.GetInt("volume", -1) + " " +
                    PlayerPrefs.GetString("count", "none") + " " + PlayerPrefs.GetInt("name", -2));
        text.Append(" | " + PlayerPrefs.GetInt("missing") + " [" + PlayerPrefs.GetString("missing") + "] " +
                    PlayerPrefs.GetFloat("missing", 2.5f) + " " + PlayerPrefs.HasKey("missing"));
        text.Append(" | " + PlayerPrefs.GetString("") + " " + PlayerPrefs.HasKey(null));
        PlayerPrefs.DeleteKey("count");
        text.Append(" | " + PlayerPrefs.HasKey("count") + " " + PlayerPrefs.HasKey("name"));
        PlayerPrefs.DeleteAll();
        text.Append(" | " + PlayerPrefs.HasKey("name") + " " + PlayerPrefs.HasKey("volume"));
        return text.ToString();
    }

    public static bool HasKey(string key) { return PlayerPrefs.HasKey(key); }

    static string Names(OrvexEngine.Object[] objects)
    {
        string[] names = new string[objects.Length];
        for (int i = 0; i < objects.Length; i++)
            names[i] = objects[i].GetType().Name + ":" + objects[i].name;
        return string.Join(" ", names);
    }

    public static string LoadAllTexts(string path) { return Names(Resources.LoadAll(path, typeof(TextAsset))); }
    public static string LoadAllObjects(string path) { return Names(Resources.LoadAll(path)); }
    public static string LoadAllHolders() { return Names(Resources.LoadAll("HOLDERS", typeof(Holder))); }
    public static string LoadAllWithoutType()
    {
        try
        {
            Resources.LoadAll("texts", null);
            return "no exception";
        }
        catch (NullReferenceException exception)
        {
            return exception.GetType().Name + ": " + exception.Message;
        }
    }
    public static string TextOf(string path)
    {
        TextAsset asset = (TextAsset)Resources.LoadAll(path, typeof(TextAsset))[0];
        return asset.text + "|" + asset.ToString();
    }

    public static void ConsoleWrite(string text) { Console.Write(text); }

    public static AsyncOperation RequestAuthorization(int mode) { return Application.RequestUserAuthorization(mode); }
    public static bool HasAuthorization(int mode) { return Application.HasUserAuthorization(mode); }
    public static void Reply(bool granted) { Application.ReplyToUserAuthorizationRequest(granted); }

    public static void OnLog(string message, string stackTrace, LogType type)
    {
        Journal.Add("[" + message + "|" + (stackTrace != null ? "trace" : "null trace") + "|" + type + "|" +
                    (Thread.CurrentThread.ManagedThreadId) + "]");
    }
    public static void OnLogThatLogs(string message, string stackTrace, LogType type)
    {
        Journal.Add("[" + message + "]");
        Debug.Write("from the handler");
    }
    public static void OnLogThatThrows(string message, string stackTrace, LogType type)
    {
        Journal.Add("[" + message + "]");
        throw new InvalidOperationException("handler failed");
    }
    public static void OnLogIgnored(string message, string stackTrace, LogType type) {}
    public static void SetHandler(int which)
    {
        if (which == 0)
            Application.SetLogCallback(null);
        else if (which == 1)
            Application.SetLogCallback(OnLog);
        else if (which == 2)
            Application.SetThreadedLogCallback(OnLog);
        else if (which == 3)
            Application.SetLogCallback(OnLogThatLogs);
        else if (which == 5)
            Application.SetLogCallback(OnLogIgnored);
        else
            Application.SetLogCallback(OnLogThatThrows);
    }
    public static void Write(string message) { Debug.Write(message); }
    public static void WriteMany(int count)
    {
        for (int i = 0; i < count; i++)
            Debug.Write("entry");
    }
}

public static class SuicideProbe
{
    public static void Commit(int mode)
    {
        MethodInfo method = typeof(Application).GetMethod("CommitSuicide", BindingFlags.NonPublic | BindingFlags.Static);
        method.Invoke(null, new object[] { mode });
    }
}

public static class HandleProbe
{
    // A handle a script makes itself holds no operation.
    public static string ScriptMadeHandles()
    {
        AsyncOperation operation = new AsyncOperation();
        AssetBundleCreateRequest request = new AssetBundleCreateRequest();
        return operation.isDone + " " + request.isDone + " " + (request.assetBundle == null);
    }

    public static void Collect()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}
