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

    // The pixel rectangle added to the element's screen rectangle.
    public Rect pixelInset
    {
        get
        {
            Rect value;
            INTERNAL_get_pixelInset(out value);
            return value;
        }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_pixelInset(out Rect value);
}
}
