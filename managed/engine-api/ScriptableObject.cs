using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public class ScriptableObject : Object
{
    // An instance made with "new" instead of by the engine is reported and
    // bound to a script object of its own.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern ScriptableObject();
}
}
