using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The handle of work the engine finishes later; a coroutine may yield it to
// wait. It holds one reference of the native operation, given back when the
// handle is collected.
[StructLayout(LayoutKind.Sequential)]
public class AsyncOperation : CoroutineWaitBase
{
    internal IntPtr m_Ptr;

    public extern bool isDone
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void InternalDestroy();

    ~AsyncOperation() { InternalDestroy(); }
}
}
