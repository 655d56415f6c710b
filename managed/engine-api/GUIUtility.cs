namespace OrvexEngine
{
public sealed class GUIUtility
{
    internal static int FocusedControlID;

    static int Internal_GetKeyboardControl() { return FocusedControlID; }

    static void Internal_SetKeyboardControl(int value) { FocusedControlID = value; }
}
}
