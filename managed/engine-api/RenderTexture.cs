using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public sealed class RenderTexture : Texture
{
    // The render texture's own size fields.
    public override int Width
    {
        get { return Internal_GetWidth(this); }
    }

    public override int Height
    {
        get { return Internal_GetHeight(this); }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_GetWidth(RenderTexture texture);

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_GetHeight(RenderTexture texture);
}
}
