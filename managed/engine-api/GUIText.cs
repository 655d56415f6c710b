using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A text drawn on the screen by the GUI layer.
public sealed class GUIText : GUIElement
{
    public extern string text
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
