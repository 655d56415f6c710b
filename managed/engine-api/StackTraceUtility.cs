using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace OrvexEngine
{
// Readable exception messages and compact traces with project-relative file
// names. Every frame location reads "(at <file>:<line>)": the engine parses
// that form to find a script's file and line.
public static class StackTraceUtility
{
    static string sourceRoot = "";

    const string kLineEnd = "\n";
    const string kLocationOpen = " (at ";
    const string kClose = ")";
    const string kMonoLocation = ") in ";
    const string kMonoLocationReplacement = ")" + kLocationOpen;
    // Frames of the runtime's own, none of them a script's: the entry through
    // which the engine calls a script method (it catches what the script
    // throws, and its frame ends the trace without a location), and the
    // runtime's helpers that compiled code calls, such as the one that runs a
    // class's static constructor.
    static readonly string[] kRuntimeFramePrefixes = {
        "at (wrapper native-to-managed) ", "at (wrapper managed-to-native) System.Object.__icall_wrapper_"
    };

    static readonly string[] kSystemFramePrefixes = {
        "at System.", "at Mono.", "at Microsoft.", "System.", "Mono.", "Microsoft."
    };

    internal static void SetProjectFolder(string folder) { sourceRoot = folder; }

    public static string ExtractStackTrace()
    {
        return FormatStackTrace(new StackTrace(1, true));
    }

    internal static bool IsSystemFrameLine(object line)
    {
        return StartsWithAny((string)line, kSystemFramePrefixes);
    }

    static bool StartsWithAny(string text, string[] prefixes)
    {
        foreach (string prefix in prefixes)
        {
            if (text.StartsWith(prefix, StringComparison.Ordinal))
                return true;
        }
        return false;
    }

    internal static string ExceptionToText(object exception)
    {
        string message, stackTrace;
        ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
        return message + "\n" + stackTrace;
    }

    internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
    {
        if (exceptiono == null)
            throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
        Exception exception = exceptiono as Exception;
        if (exception == null)
            throw new ArgumentException("ExtractStringFromExceptionInternal called with an object that is not an exception");

        StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
        message = "";
        string trace = "";
        for (Exception e = exception; e != null; e = e.InnerException)
        {
            string own = WithoutRuntimeFrames(e.StackTrace);
            trace = trace.Length == 0 ? own : own + "\n" + trace;
            string name = e.GetType().Name;
            if (e.Message != null && e.Message.Trim().Length != 0)
                name = name + ": " + e.Message;
            message = name;
            if (e.InnerException != null)
                trace = "Rethrow as " + name + "\n" + trace;
        }
        builder.Append(trace + kLineEnd);
        builder.Append(FormatStackTrace(new StackTrace(1, true)));
        stackTrace = builder.ToString();
    }

    static string WithoutRuntimeFrames(string trace)
    {
        if (trace == null || trace.IndexOf("at (wrapper ", StringComparison.Ordinal) == -1)
            return trace;
        StringBuilder kept = new StringBuilder(trace.Length);
        bool first = true;
        foreach (string line in trace.Split('\n'))
        {
            if (StartsWithAny(line.TrimStart(), kRuntimeFramePrefixes))
                continue;
            if (!first)
                kept.Append('\n');
            kept.Append(line);
            first = false;
        }
        return kept.ToString();
    }

    internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
    {
        if (oldString == null)
            return String.Empty;
        string[] lines = oldString.Split('\n');
        StringBuilder builder = new StringBuilder(oldString.Length);
        for (int i = 0; i < lines.Length; i++)
            lines[i] = lines[i].Trim();

        for (int i = 0; i < lines.Length; i++)
        {
            string line = lines[i];
            if (line.Length == 0 || line[0] == '\n' || line.StartsWith("at (wrapper", StringComparison.Ordinal))
                continue;
            if (stripEngineInternalInformation && line.StartsWith("--- End of stack trace", StringComparison.Ordinal))
                break;
            if (stripEngineInternalInformation && i < lines.Length - 1 && IsSystemFrameLine(line))
            {
                if (IsSystemFrameLine(lines[i + 1]))
                    continue;
                int cut = line.IndexOf(" [0x", StringComparison.Ordinal);
                if (cut != -1)
                    line = line.Substring(0, cut);
            }
            if (line.IndexOf("OrvexEngine.StackTraceUtility", StringComparison.Ordinal) != -1 ||
                line.IndexOf("OrvexEngine.SetupCoroutine", StringComparison.Ordinal) != -1 ||
                line.IndexOf("(wrapper managed-to-native)", StringComparison.Ordinal) != -1)
                continue;
            if (stripEngineInternalInformation && line.StartsWith("at OrvexEngine.Object.", StringComparison.Ordinal) &&
                line.EndsWith(":0", StringComparison.Ordinal))
                continue;
            if (line.StartsWith("at ", StringComparison.Ordinal))
                line = line.Substring(3);
            int open = line.IndexOf(" [0x", StringComparison.Ordinal);
            int close = open == -1 ? -1 : line.IndexOf("]", open, StringComparison.Ordinal);
            if (open != -1 && close != -1)
                line = line.Remove(open, close - open + 1);
            line = line.Replace("(wrapper remoting-invoke-with-check) ", "");
            if (sourceRoot.Length != 0)
                line = line.Replace(sourceRoot, "");
            line = line.Replace('\\', '/');
            int location = line.LastIndexOf(kMonoLocation, StringComparison.Ordinal);
            if (location != -1)
            {
                line = line.Remove(location, kMonoLocation.Length);
                line = line.Insert(location, kMonoLocationReplacement);
                line = line + kClose;
            }
            builder.Append(line + "\n");
        }
        return builder.ToString();
    }

    internal static string FormatStackTrace(StackTrace stackTrace)
    {
        StringBuilder builder = new StringBuilder(255);
        for (int i = 0; i < stackTrace.FrameCount; i++)
        {
            StackFrame frame = stackTrace.GetFrame(i);
            MethodBase method = frame.GetMethod();
            if (method == null)
                continue;
            Type type = method.DeclaringType;
            if (type == null)
                continue;
            string ns = type.Namespace;
            if (ns != null && ns.Length != 0)
            {
                builder.Append(ns);
                builder.Append(".");
            }
            builder.Append(type.Name);
            builder.Append(":");
            builder.Append(method.Name);
            builder.Append("(");
            ParameterInfo[] parameters = method.GetParameters();
            for (int j = 0; j < parameters.Length; j++)
            {
                if (j != 0)
                    builder.Append(", ");
                builder.Append(parameters[j].ParameterType.Name);
            }
            builder.Append(kClose);
            string fileName = frame.GetFileName();
            if (fileName != null && !(type.Name == "Debug" && type.Namespace == "OrvexEngine"))
            {
                builder.Append(kLocationOpen);
                if (sourceRoot.Length != 0 && fileName.StartsWith(sourceRoot, StringComparison.Ordinal))
                    fileName = fileName.Substring(sourceRoot.Length);
                builder.Append(fileName);
                builder.Append(":");
                builder.Append(frame.GetFileLineNumber().ToString());
                builder.Append(kClose);
            }
            builder.Append(kLineEnd);
        }
        return builder.ToString();
    }
}
}
