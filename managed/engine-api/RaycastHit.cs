using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// One ray hit; the engine writes the collider's wrapper where its own record
// holds the collider's address.
[StructLayout(LayoutKind.Sequential)]
public struct RaycastHit
{
#pragma warning disable 649
    private Vector3 m_Point, m_Normal;
    private int m_FaceID;
    private float m_Distance;
    private Vector2 m_UV;
    private Collider m_Collider;
#pragma warning restore 649

    public Vector3 Point
    {
        get { return m_Point; }
    }

    public Collider Collider
    {
        get { return m_Collider; }
    }
}
}
