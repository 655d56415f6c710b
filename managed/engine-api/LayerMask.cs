using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)] public struct LayerMask
{
    private int m_Mask;

    // Bit n selects layer n.
    public static implicit operator LayerMask(int intVal)
    {
        LayerMask mask;
        mask.m_Mask = intVal;
        return mask;
    }
}
}
