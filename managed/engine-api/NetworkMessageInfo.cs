using System.Runtime.InteropServices;

namespace OrvexEngine
{
// What a script learns about a state it reads or writes beside its values:
// when it was sent (seconds, -1 when unknown), by whom (-1 for the local
// writer) and for which view.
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

    public NetworkViewID networkViewID
    {
        get { return m_ViewID; }
    }
}
}
