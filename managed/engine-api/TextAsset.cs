using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A text file of the game.
public class TextAsset : Object
{
    public extern string text
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public override string ToString() { return text; }
}
}
