using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Managed faces of native records that are not engine objects; each holds
// the record's address.
[StructLayout(LayoutKind.Sequential)]
public sealed class AnimationCurve { internal IntPtr m_Ptr; }
}
