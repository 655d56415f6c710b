namespace OrvexEngine
{
// Automatic layout of the GUI. Scripts get no layout yet: there is no layout
// cache to select, begin or run.
public sealed class GUILayoutUtility
{
    internal static void SelectCache(int instanceID, bool isWindow) {}

    internal static void BeginScriptLayout(int instanceID) {}

    internal static void RunLayout() {}
}
}
