using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The device's screen.
public sealed class Screen
{
    // Width, height and refresh rate in hertz.
    public static extern Resolution currentResolution
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
