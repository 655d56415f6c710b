using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)]
public struct BoneWeight
{
    private float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    private int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;
}
}
