using System;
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

    public float Weight0
    {
        get { return m_Weight0; }
    }

    public float Weight1
    {
        get { return m_Weight1; }
    }

    public float Weight2
    {
        get { return m_Weight2; }
    }

    public float Weight3
    {
        get { return m_Weight3; }
    }

    public int BoneIndex0
    {
        get { return m_BoneIndex0; }
    }

    public int BoneIndex1
    {
        get { return m_BoneIndex1; }
    }

    public int BoneIndex2
    {
        get { return m_BoneIndex2; }
    }

    public int BoneIndex3
    {
        get { return m_BoneIndex3; }
    }

    public override int GetHashCode()
    {
        return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
               (BitConverter.SingleToInt32Bits(m_Weight0) << 5) ^ (BitConverter.SingleToInt32Bits(m_Weight1) << 4) ^
               (BitConverter.SingleToInt32Bits(m_Weight2) >> 4) ^ (BitConverter.SingleToInt32Bits(m_Weight3) >> 3);
    }

    // The bone indices first, in order; the weights only when all four match,
    // exact per weight (NaN equals NaN).
    public override bool Equals(object other)
    {
        if (!(other is BoneWeight))
            return false;
        BoneWeight weight = (BoneWeight)other;
        if (m_BoneIndex0 != weight.m_BoneIndex0 || m_BoneIndex1 != weight.m_BoneIndex1 ||
            m_BoneIndex2 != weight.m_BoneIndex2 || m_BoneIndex3 != weight.m_BoneIndex3)
            return false;
        return new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3)
            .Equals(new Vector4(weight.m_Weight0, weight.m_Weight1, weight.m_Weight2, weight.m_Weight3));
    }
}
}
