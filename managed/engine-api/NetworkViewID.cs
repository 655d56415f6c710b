using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The name of a network view on every connected system, laid out as the
// engine holds it.
[StructLayout(LayoutKind.Sequential)] public struct NetworkViewID
{
    private int m_LevelPrefix;
    private int m_ID;
    private int m_Type;

    public override string ToString()
    {
        return m_Type == 1 ? "SceneID: " + m_ID + " Level Prefix: " + m_LevelPrefix : "AllocatedID: " + m_ID;
    }
}
}
