using System.Runtime.InteropServices;

namespace OrvexEngine
{
// One curve key: time, value and the slopes on its two sides. The layout is
// the engine's float key, so keys cross to native code as they are.
[StructLayout(LayoutKind.Sequential)]
public struct Keyframe
{
    private float m_Time, m_Value, m_InTangent, m_OutTangent;

    public Keyframe(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }

    public float time
    {
        get { return m_Time; }
        set { m_Time = value; }
    }
    public float value
    {
        get { return m_Value; }
        set { m_Value = value; }
    }
    public float inTangent
    {
        get { return m_InTangent; }
        set { m_InTangent = value; }
    }
    public float outTangent
    {
        get { return m_OutTangent; }
        set { m_OutTangent = value; }
    }
}
}
