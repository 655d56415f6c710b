using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// A ray from its origin along its direction.
[StructLayout(LayoutKind.Sequential)]
public struct RayLine
{
    private Vector3 m_Origin, m_Direction;

    public Vector3 Origin
    {
        get { return m_Origin; }
    }

    public Vector3 Direction
    {
        get { return m_Direction; }
    }

    public override string ToString()
    {
        return string.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction);
    }
}
}
