using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public sealed class Debug
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_Log(int level, string message, Object context);
    public static extern bool isDebugBuild
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static void Write(object message) { Internal_Log(0, message != null ? message.ToString() : "Null", null); }
    public static void Write(object message, Object context)
    {
        Internal_Log(0, message != null ? message.ToString() : "Null", context);
    }
    public static void WriteError(object message) { Internal_Log(2, message.ToString(), null); }
    public static void WriteWarning(object message) { Internal_Log(1, message.ToString(), null); }
}
}
