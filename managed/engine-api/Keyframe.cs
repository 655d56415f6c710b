using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)] public struct Keyframe { private float m_Time, m_Value, m_InTangent, m_OutTangent; }
}
