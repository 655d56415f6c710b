using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)] public struct Bounds { private Vector3 m_Center, m_Extents; }
}
