using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The base of classes that refer to a native object by its address (0 when
// there is none or it is gone); two references to one address are equal,
// and a reference to address 0 equals null.
[StructLayout(LayoutKind.Sequential)]
public class NativeRecordReference
{
    internal IntPtr m_Ptr;

    public override bool Equals(object other) { return (other as NativeRecordReference) == this; }

    // The address's low 32 bits.
    public override int GetHashCode() { return unchecked((int)m_Ptr.ToInt64()); }

    public static bool operator ==(NativeRecordReference a, NativeRecordReference b)
    {
        bool aNull = (object)a == null;
        bool bNull = (object)b == null;
        if (aNull && bNull)
            return true;
        if (aNull)
            return b.m_Ptr == IntPtr.Zero;
        if (bNull)
            return a.m_Ptr == IntPtr.Zero;
        return a.m_Ptr == b.m_Ptr;
    }

    // C# requires it beside ==.
    public static bool operator !=(NativeRecordReference a, NativeRecordReference b) { return !(a == b); }
}
}
