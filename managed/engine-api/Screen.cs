using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The device's screen.
public static class Screen
{
    // Width, height and refresh rate in hertz.
    public static extern Resolution currentResolution
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // In pixels.
    public static extern int width
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public static extern int height
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
