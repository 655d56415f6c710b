using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The text-editing settings of a GUI skin.
public sealed class GUISettings
{
    // The platform's cursor flash speed, for settings that ask for it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_GetCursorFlashSpeed();
}
}
