using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public class Texture : Object
{
    public virtual int Width
    {
        get { return Internal_GetWidth(this); }
    }

    public virtual int Height
    {
        get { return Internal_GetHeight(this); }
    }

    // The texture's data size.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_GetWidth(Texture mono);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_GetHeight(Texture mono);
}
}
