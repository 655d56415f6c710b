using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Managed faces of native records that are not engine objects; each holds
// the record's address.
[StructLayout(LayoutKind.Sequential)]
public sealed class AnimationEvent
{
    internal IntPtr m_Source;
    internal IntPtr m_Ptr;

    // An event handed to a script during firing is unbound (m_Ptr 0) before
    // the call returns: only a record of its own is freed here.
    ~AnimationEvent()
    {
        if (m_Ptr != IntPtr.Zero)
            Destroy();
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Destroy();
}
}
