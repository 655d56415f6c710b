using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// How a GUI style draws in one control state: its background and text
// colour. The style's native copy reads both fields by name.
[Serializable]
[StructLayout(LayoutKind.Sequential)]
public sealed class GUIStyleLook
{
#pragma warning disable 169, 649
    private Texture2D m_Background;
    private Color m_TextColor;
    // Not stored: the style this look belongs to.
    [NonSerialized]
    internal GUIStyle m_Owner;
#pragma warning restore 169, 649
}
}
