using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public class Texture : Object
{
    // The texture's data size.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_GetWidth(Texture mono);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int Internal_GetHeight(Texture mono);
}
}
