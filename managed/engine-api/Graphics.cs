using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// Immediate drawing.
public static class Graphics
{
    // Draws the texture in GUI coordinates; a missing texture is logged.
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void DrawTexture(ref TextureDrawArgs args);
}
}
