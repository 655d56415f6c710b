using System.Runtime.InteropServices;

namespace OrvexEngine
{
// What a receiver learns about a network message beside its values.
[StructLayout(LayoutKind.Sequential)] public struct NetworkMessageInfo
{
    private double m_TimeStamp;
    private NetworkPlayer m_Sender;
    private NetworkViewID m_ViewID;

    public double timestamp
    {
        get { return m_TimeStamp; }
    }

    public NetworkPlayer sender
    {
        get { return m_Sender; }
    }
}
}
