using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A texture of one image; scripts create them with new pixels.
public class Texture2D : Texture
{
    // Format 5 with mip maps, not linear.
    public Texture2D(int width, int height) { Internal_Create(width, height, 5, true, false); }

    // Raises OrvexException for a size or format the engine refuses.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_Create(int width, int height, int format, bool mipmaps, bool linear);
}
}
