using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Managed faces of native records that are not engine objects; each holds
// the record's address.
[StructLayout(LayoutKind.Sequential)]
public sealed class Coroutine : CoroutineWaitBase
{
    internal IntPtr m_Ptr;
    private Coroutine() {}
    ~Coroutine() { ReleaseCoroutine(); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void ReleaseCoroutine();
}
}
