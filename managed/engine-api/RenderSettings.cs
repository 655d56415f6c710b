using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The render settings of the loaded level.
public sealed class RenderSettings : Object
{
    public static Color ambientLight
    {
        get
        {
            Color color;
            INTERNAL_get_ambientLight(out color);
            return color;
        }
        set { INTERNAL_set_ambientLight(ref value); }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_get_ambientLight(out Color value);

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_set_ambientLight(ref Color value);
}
}
