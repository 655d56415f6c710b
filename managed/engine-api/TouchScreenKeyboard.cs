using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The system's on-screen keyboard as a script opens it: making one shows the
// keyboard; its text and done state are read back while it is open. It holds
// the native keyboard record, released when the keyboard is collected.
[StructLayout(LayoutKind.Sequential)]
public sealed class TouchScreenKeyboard
{
    internal IntPtr m_Ptr;

    public TouchScreenKeyboard(string text, TouchScreenKeyboardType layoutKind, bool autocorrection, bool multiline,
                               bool secure, bool alert, string hintText)
    {
        KeyboardOpenArguments arguments = new KeyboardOpenArguments();
        arguments.text = text;
        arguments.hintText = hintText;
        arguments.layoutKind = (uint)layoutKind;
        arguments.autocorrection = autocorrection ? 1u : 0u;
        arguments.multiline = multiline ? 1u : 0u;
        arguments.secure = secure ? 1u : 0u;
        arguments.alert = alert ? 1u : 0u;
        TouchScreenKeyboard_InternalConstructorHelper(arguments);
    }

    ~TouchScreenKeyboard() { Destroy(); }

    // Without an alert and with no placeholder.
    public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType layoutKind, bool autocorrection,
                                           bool multiline, bool secure)
    {
        return Open(text, layoutKind, autocorrection, multiline, secure, false, "");
    }

    public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType layoutKind, bool autocorrection,
                                           bool multiline, bool secure, bool alert, string hintText)
    {
        return new TouchScreenKeyboard(text, layoutKind, autocorrection, multiline, secure, alert, hintText);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void TouchScreenKeyboard_InternalConstructorHelper(KeyboardOpenArguments arguments);

    // The keyboard's current text; "" once destroyed.
    public extern string text
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Whether the user finished; false once destroyed.
    public extern bool done
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Destroy();
}
}
