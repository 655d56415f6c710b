using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The state a script observed by a network view writes or reads in its
// OnSerializeNetworkView: one sequence of Serialize calls does both, the
// stream's direction deciding. The engine binds it to its state packer for
// the length of that call only; a stream kept and used afterwards raises an
// exception. A char travels as its low 8 bits. Floats, vectors and
// quaternions take the largest difference not worth sending (0.00001 when
// not given).
[StructLayout(LayoutKind.Sequential)]
public sealed class BitStream
{
    internal IntPtr m_Ptr;

    internal BitStream() {}

    public extern bool isReading
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        get;
    }

    public extern bool isWriting
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializeb(ref bool value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializec(ref char value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializei(ref int value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializef(ref float value, float maxDelta);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializev(ref Vector3 value, float maxDelta);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializeq(ref Quaternion value, float maxDelta);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Serializen(ref NetworkViewID value);

    public void Serialize(ref bool value) { Serializeb(ref value); }
    public void Serialize(ref char value) { Serializec(ref value); }
    public void Serialize(ref int value) { Serializei(ref value); }
    public void Serialize(ref float value) { Serializef(ref value, 0.00001F); }
    public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
    public void Serialize(ref Vector3 value) { Serializev(ref value, 0.00001F); }
    public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
    public void Serialize(ref Quaternion value) { Serializeq(ref value, 0.00001F); }
    public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
    public void Serialize(ref NetworkViewID value) { Serializen(ref value); }
}
}
