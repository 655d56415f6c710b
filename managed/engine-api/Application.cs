using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;

namespace OrvexEngine
{
// The running player: levels, folders, versions, frame rate, quitting, the
// log callback and user authorization.
public sealed class Application
{
    // What a log callback receives for each log entry.
    public delegate void LogCallback(string condition, string stackTrace, LogType type);

    // The registered callback; null when none.
    static LogCallback s_LogCallback;

    public static extern int platform
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern bool isEditor
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern bool isWebPlayer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern bool webSecurityEnabled
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string webSecurityHostUrl
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern int streamedBytes
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float GetStreamProgressForLevelByName(string levelName);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float GetStreamProgressForLevel(int levelIndex);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool CanStreamedLevelBeLoaded(int levelIndex);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool CanStreamedLevelBeLoadedByName(string levelName);
    public static extern bool isPlaying
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern bool isLoadingLevel
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern int levelCount
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern int loadedLevel
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string loadedLevelName
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string orvexVersion
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern int GetBuildOrvexVersion();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern int GetNumericOrvexVersion(string version);
    public static extern string absoluteURL
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string srcValue
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string dataPath
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string streamingAssetsPath
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string persistentDataPath
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern string temporaryCachePath
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern int systemLanguage
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern int internetReachability
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive,
                                                        bool mustCompleteNextFrame);
    public static extern int backgroundLoadingPriority
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    public static extern int targetFrameRate
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    public static extern bool runInBackground
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DontDestroyOnLoad(Object mono);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Quit();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void CancelQuit();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void OpenURL(string url);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_ExternalCall(string script);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void CaptureScreenshot(string filename, int superSize);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void CommitSuicide(int mode);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void SetLogCallbackDefined(bool defined, bool threaded);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AsyncOperation RequestUserAuthorization(int mode);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool HasUserAuthorization(int mode);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern int GetUserAuthorizationRequestMode_Internal();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void ReplyToUserAuthorizationRequest(bool reply, bool remember);

    // Level loading: by index the name is null, by name the index is -1.
    public static void LoadLevelNow(int index) { LoadLevelAsync(null, index, false, true); }
    public static void LoadLevelNow(string name) { LoadLevelAsync(name, -1, false, true); }
    public static AsyncOperation LoadLevelInBackground(int index) { return LoadLevelAsync(null, index, false, false); }
    public static AsyncOperation LoadLevelInBackground(string name) { return LoadLevelAsync(name, -1, false, false); }
    public static AsyncOperation AddLevelInBackground(int index) { return LoadLevelAsync(null, index, true, false); }
    public static AsyncOperation AddLevelInBackground(string name) { return LoadLevelAsync(name, -1, true, false); }
    public static void AddLevelNow(int index) { LoadLevelAsync(null, index, true, true); }
    public static void AddLevelNow(string name) { LoadLevelAsync(name, -1, true, true); }

    public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
    public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }
    public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }

    internal static bool IsPlayerBuild() { return !isEditor; }
    internal static string AbsoluteLocation() { return absoluteURL; }

    // Calls a function of a hosting page; the arguments become script literals.
    public static void CallPageFunction(string functionName, params object[] args)
    {
        Internal_ExternalCall(BuildCallText(functionName, args));
    }

    // Runs a script in a hosting page; a statement without its closing ";"
    // gets one.
    public static void EvaluateInPage(string script)
    {
        if (script.Length > 0 && script[script.Length - 1] != ';')
            script += ';';
        Internal_ExternalCall(script);
    }

    internal static string BuildCallText(string functionName, object[] args)
    {
        StringBuilder text = new StringBuilder(functionName);
        text.Append('(');
        for (int i = 0; i < args.Length; i++)
        {
            if (i != 0)
                text.Append(',');
            text.Append(ToScriptLiteral(args[i]));
        }
        text.Append(')');
        text.Append(';');
        return text.ToString();
    }

    internal static string ToScriptLiteral(object value)
    {
        if (value == null)
            return "null";
        if (value is string)
        {
            string text = ((string)value).Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("\n", "\\n");
            return '"' + text + '"';
        }
        if (value is int || value is short || value is uint || value is ushort || value is byte)
            return value.ToString();
        if (value is float)
            return ((float)value).ToString(NumberFormatInfo.InvariantInfo);
        if (value is double)
            return ((double)value).ToString(NumberFormatInfo.InvariantInfo);
        if (value is char)
        {
            char character = (char)value;
            return character != '"' ? "\"" + character + "\"" : "\"\\\"\"";
        }
        if (value is IList)
        {
            IList list = (IList)value;
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < list.Count; i++)
            {
                if (i != 0)
                    text.Append(',');
                text.Append(ToScriptLiteral(list[i]));
            }
            text.Append(']');
            return text.ToString();
        }
        return ToScriptLiteral(value.ToString());
    }

    // The handler runs for entries logged on the main thread only.
    public static void SetLogCallback(LogCallback handler)
    {
        s_LogCallback = handler;
        SetLogCallbackDefined(handler != null, false);
    }

    // The handler runs on whichever thread logs.
    public static void SetThreadedLogCallback(LogCallback handler)
    {
        s_LogCallback = handler;
        SetLogCallbackDefined(handler != null, true);
    }

    // The engine calls it for each log entry.
    static void CallLogCallback(string logString, string stackTrace, LogType type)
    {
        LogCallback handler = s_LogCallback;
        if (handler != null)
            handler(logString, stackTrace, type);
    }

    public static void ReplyToUserAuthorizationRequest(bool reply) { ReplyToUserAuthorizationRequest(reply, false); }
    internal static int UserAuthorizationRequestMode() { return GetUserAuthorizationRequestMode_Internal(); }
}
}
