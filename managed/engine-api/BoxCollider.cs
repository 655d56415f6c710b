using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A box-shaped collider: its size and centre in the game object's space.
public class BoxCollider : Collider
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_size(out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_size(ref Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_center(ref Vector3 value);

    public Vector3 size
    {
        get { Vector3 value; INTERNAL_get_size(out value); return value; }
        set { INTERNAL_set_size(ref value); }
    }

    public Vector3 center
    {
        set { INTERNAL_set_center(ref value); }
    }

    // Half the size.
    public Vector3 Extents
    {
        get { return size * 0.5F; }
        set { size = value * 2.0F; }
    }
}
}
