using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The immediate-mode GUI's global state on the native side: tint colours,
// the enabled flag, the drawing depth and the materials textures draw with.
public sealed class GUI
{
    public static extern bool usePageScrollbars
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void InternalRepaintEditorWindow();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_SetEnabled(bool enab);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
                                                                     ref Color contentColor);

    public static extern int depth
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    internal static extern Material blitMaterial
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    internal static extern Material blendMaterial
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void InitializeGUIClipTexture();
}
}
