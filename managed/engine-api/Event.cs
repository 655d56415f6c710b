using System.Runtime.InteropServices;

namespace OrvexEngine
{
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
