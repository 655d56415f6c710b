using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Managed faces of native records that are not engine objects; each holds
// the record's address.
[StructLayout(LayoutKind.Sequential)]
public sealed class IDList
{
    private IntPtr m_Ptr;

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void ResetIdx(IntPtr list);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int CalculateNextFromHintList(IntPtr list, int hint);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_SkipToControlID(IntPtr list, int id);
}
}
