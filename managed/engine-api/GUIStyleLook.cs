using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// How a GUI style draws in one control state: its background and text
// colour. A look that belongs to a style refreshes the style's native copy
// when its text colour changes.
[Serializable]
[SerializePrivateVariables]
[StructLayout(LayoutKind.Sequential)]
public sealed class GUIStyleLook
{
    private Texture2D m_Background;
    private Color m_TextColor;
    // Not stored: the style this look belongs to.
    [NonSerialized]
    internal GUIStyle m_Owner;

    public GUIStyleLook() { m_TextColor = new Color(0F, 0F, 0F, 1F); }

    public Texture2D Background
    {
        get { return m_Background; }
    }

    public Color TextColor
    {
        get { return m_TextColor; }
        set
        {
            m_TextColor = value;
            if (m_Owner != null)
                m_Owner.ApplyToCache();
        }
    }
}
}
