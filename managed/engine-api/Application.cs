namespace OrvexEngine
{
public sealed class Application
{
    // The engine reports each log entry here; no handler is installed yet.
    static void CallLogCallback(string logString, string stackTrace, int type, bool invokedOnMainThread) {}
}
}
