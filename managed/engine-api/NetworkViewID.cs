using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The name of one network view on every connected system, as the engine
// keeps it: the level prefix, the ID and its kind (0 allocated, 1 scene).
// All zero is unassigned.
[StructLayout(LayoutKind.Sequential)] public struct NetworkViewID
{
    private int m_LevelPrefix;
    private int m_ID;
    private int m_Type;

    public static NetworkViewID unassigned
    {
        get { return new NetworkViewID(); }
    }

    public override string ToString()
    {
        return m_Type == 1 ? "SceneID: " + m_ID + " Level Prefix: " + m_LevelPrefix : "AllocatedID: " + m_ID;
    }

    public override bool Equals(object other)
    {
        return other is NetworkViewID && (NetworkViewID)other == this;
    }

    public override int GetHashCode()
    {
        return m_LevelPrefix ^ (m_ID << 1) ^ (m_Type << 30);
    }

    public static bool operator ==(NetworkViewID left, NetworkViewID right)
    {
        return left.m_LevelPrefix == right.m_LevelPrefix && left.m_ID == right.m_ID && left.m_Type == right.m_Type;
    }

    public static bool operator !=(NetworkViewID left, NetworkViewID right)
    {
        return !(left == right);
    }
}
}
