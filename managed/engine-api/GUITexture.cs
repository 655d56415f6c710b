using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A texture drawn on the screen by the GUI layer.
public sealed class GUITexture : GUIElement
{
    // Null clears it.
    public extern Texture texture
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_pixelInset(out Rect value);
}
}
