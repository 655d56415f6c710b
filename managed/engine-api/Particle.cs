using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)]
public struct Particle
{
    private Vector3 m_Position, m_Velocity;
    private float m_Size, m_Rotation, m_AngularVelocity, m_Energy, m_StartEnergy;
    private Color32 m_Color;
}
}
