using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// What GUIStyle.Internal_DrawWithTextSelection reads by reference.
[StructLayout(LayoutKind.Sequential)]
internal struct GUIStyleSelectionDrawArgs
{
    public IntPtr style;
    public Texture image;
    public Rect position;
    public int firstPos;
    public int lastPos;
    public Color cursorColor;
    public Color selectionColor;
}
}
