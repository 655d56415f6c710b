using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A sphere-shaped collider.
public class SphereCollider : Collider
{
    public SphereCollider() {}

    // In the game object's space, unscaled.
    public extern float radius
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
