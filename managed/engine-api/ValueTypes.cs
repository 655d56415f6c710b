using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)] public struct Vector2 { public float x, y; }
[StructLayout(LayoutKind.Sequential)] public struct Vector3 { public float x, y, z; }
[StructLayout(LayoutKind.Sequential)] public struct Vector4 { public float x, y, z, w; }
[StructLayout(LayoutKind.Sequential)] public struct Quaternion { public float x, y, z, w; }
[StructLayout(LayoutKind.Sequential)] public struct Rect { private float m_XMin, m_YMin, m_Width, m_Height; }
// Column-major, as the engine's matrix.
[StructLayout(LayoutKind.Sequential)]
public struct Matrix4x4
{
    public float m00, m10, m20, m30;
    public float m01, m11, m21, m31;
    public float m02, m12, m22, m32;
    public float m03, m13, m23, m33;
}
[StructLayout(LayoutKind.Sequential)] public struct Bounds { private Vector3 m_Center, m_Extents; }
[StructLayout(LayoutKind.Sequential)] public struct Color { public float r, g, b, a; }
[StructLayout(LayoutKind.Sequential)] public struct Color32 { public byte r, g, b, a; }
[StructLayout(LayoutKind.Sequential)] public struct LayerMask { private int m_Mask; }
[StructLayout(LayoutKind.Sequential)] public struct Keyframe { private float m_Time, m_Value, m_InTangent, m_OutTangent; }
[StructLayout(LayoutKind.Sequential)]
public struct BoneWeight
{
    private float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    private int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;
}
[StructLayout(LayoutKind.Sequential)] public struct Resolution { private int m_Width, m_Height, m_RefreshRate; }
[StructLayout(LayoutKind.Sequential)]
public struct Particle
{
    private Vector3 m_Position, m_Velocity;
    private float m_Size, m_Rotation, m_AngularVelocity, m_Energy, m_StartEnergy;
    private Color32 m_Color;
}

// The GUI event, field for field the engine's input event record.
[StructLayout(LayoutKind.Sequential)]
public sealed class Event
{
    private int m_Type;
    private Vector2 m_MousePosition, m_Delta;
    private int m_Button, m_Modifiers;
    private float m_Pressure;
    private int m_ClickCount;
    private char m_Character;
    private short m_KeyCode;
    private System.IntPtr m_CommandName;
}
}
