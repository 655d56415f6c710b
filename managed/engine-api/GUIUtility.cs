using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public sealed class GUIUtility
{
    internal static int FocusedControlID;

    static int Internal_GetKeyboardControl() { return FocusedControlID; }

    static void Internal_SetKeyboardControl(int value) { FocusedControlID = value; }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void UpdateUndoName();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ExitGUI();

    // Whether a GUI text field takes the keyboard's text this frame.
    public static extern bool textFieldInput
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetKeyboardScriptInstanceID(int instanceID);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern bool CurrentScriptHasKeyboardFocus();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int GetKeyboardDirection();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetKeyboardDirection(int direction);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetHasKeyboardControl(bool hasControl);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetMouseUsed(bool used);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool GetMouseUsed();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern object GetInGameWindowsIDList();

    // The platform's clipboard text.
    public static extern string systemCopyBuffer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The built-in skin for a skin mode; the native side reads only the mode.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern object Internal_LoadSkin(int index, Type type);
}
}
