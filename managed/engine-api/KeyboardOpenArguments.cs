using System.Runtime.InteropServices;

namespace OrvexEngine
{
// What a script keyboard is opened with, handed by value to the keyboard's
// constructor binding; the flags are 0 or 1.
[StructLayout(LayoutKind.Sequential)]
public struct KeyboardOpenArguments
{
    public string text;
    public string hintText;
    public uint layoutKind;
    public uint autocorrection;
    public uint multiline;
    public uint secure;
    public uint alert;
}
}
