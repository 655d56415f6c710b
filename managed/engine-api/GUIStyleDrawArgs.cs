using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// What GUIStyle.Internal_Draw reads by reference: the image, the native
// style and the position.
[StructLayout(LayoutKind.Sequential)]
internal struct GUIStyleDrawArgs
{
    public Texture image;
    public IntPtr style;
    public Rect position;
}
}
