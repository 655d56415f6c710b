using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The older script keyboard class: it holds a native keyboard record, released
// when it is collected.
[StructLayout(LayoutKind.Sequential)]
public sealed class iPhoneKeyboard
{
    internal IntPtr m_Ptr;

    private iPhoneKeyboard() {}

    ~iPhoneKeyboard() { Destroy(); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Destroy();
}
}
