using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public class Behaviour : Component
{
    public extern bool enabled
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
