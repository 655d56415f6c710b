using System.Runtime.InteropServices;

namespace OrvexEngine
{
// One contact of a Collision, laid out as the engine writes it.
[StructLayout(LayoutKind.Sequential)]
public struct ContactPoint
{
    internal Vector3 m_Point;
    internal Vector3 m_Normal;
    internal Collider m_ThisCollider;
    internal Collider m_OtherCollider;

    public Vector3 point { get { return m_Point; } }
}
}
