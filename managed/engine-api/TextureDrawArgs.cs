using System.Runtime.InteropServices;

namespace OrvexEngine
{
// What Graphics.DrawTexture reads by reference: where, which part of which
// texture, the pixel borders that keep their size, the tint and the material.
[StructLayout(LayoutKind.Sequential)]
internal struct TextureDrawArgs
{
    public Rect screenRect;
    public Texture texture;
    public Rect sourceRect;
    public int leftBorder;
    public int rightBorder;
    public int topBorder;
    public int bottomBorder;
    public Color32 color;
    public Material mat;
}
}
