using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The text-editing settings of a skin: the cursor's colour and blink speed
// and the selection colour.
[Serializable]
[SerializePrivateVariables]
public sealed class GUISettings
{
    // Stored with the skin for the text editor; nothing here reads them.
#pragma warning disable 414
    private bool m_DoubleClickSelectsWord;
    private bool m_TripleClickSelectsLine;
#pragma warning restore 414
    private Color m_CursorColor;
    // Seconds per blink; 0 keeps the cursor on, a negative value asks the
    // platform.
    private float m_CursorFlashSpeed;
    private Color m_SelectionColor;

    public GUISettings()
    {
        m_DoubleClickSelectsWord = true;
        m_TripleClickSelectsLine = true;
        m_CursorColor = new Color(1F, 1F, 1F, 1F);
        m_CursorFlashSpeed = -1F;
        m_SelectionColor = new Color(0.5F, 0.5F, 1F, 1F);
    }

    public Color CursorColor
    {
        get { return m_CursorColor; }
    }

    public float CursorFlashSpeed
    {
        get { return m_CursorFlashSpeed >= 0F ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
    }

    public Color SelectionColor
    {
        get { return m_SelectionColor; }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_GetCursorFlashSpeed();
}
}
