using System.Runtime.InteropServices;

namespace OrvexEngine
{
// A player of a network session, by its player ID (0 is the server). The
// engine hands it to the network messages as one 32-bit integer.
[StructLayout(LayoutKind.Sequential)] public struct NetworkPlayer
{
    private int m_Index;

    public NetworkPlayer(int index)
    {
        m_Index = index;
    }

    public int playerID
    {
        get { return m_Index; }
    }

    public override string ToString()
    {
        return m_Index.ToString();
    }

    public override bool Equals(object other)
    {
        return other is NetworkPlayer && ((NetworkPlayer)other).m_Index == m_Index;
    }

    public override int GetHashCode()
    {
        return m_Index.GetHashCode();
    }

    public static bool operator ==(NetworkPlayer left, NetworkPlayer right)
    {
        return left.m_Index == right.m_Index;
    }

    public static bool operator !=(NetworkPlayer left, NetworkPlayer right)
    {
        return left.m_Index != right.m_Index;
    }
}
}
