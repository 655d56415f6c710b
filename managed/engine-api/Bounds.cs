using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// An axis-aligned box: its centre and half its size on each axis.
[StructLayout(LayoutKind.Sequential)]
public struct Bounds
{
    private Vector3 m_Center, m_Extents;

    public Bounds(Vector3 center, Vector3 size)
    {
        m_Center = center;
        m_Extents = size * 0.5F;
    }

    public Vector3 Center
    {
        get { return m_Center; }
    }

    public Vector3 Extents
    {
        get { return m_Extents; }
    }

    public override int GetHashCode()
    {
        return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
    }

    // Exact per component; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Bounds))
            return false;
        Bounds bounds = (Bounds)other;
        return m_Center.Equals(bounds.m_Center) && m_Extents.Equals(bounds.m_Extents);
    }

    public override string ToString()
    {
        return string.Format("Center: {0}, Extents: {1}", m_Center, m_Extents);
    }
}
}
