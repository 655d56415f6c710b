using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A body the physics moves: its velocity, drag, kinematic state, centre of
// mass, forces and collision detection.
public class Rigidbody : Component
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_velocity(out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_velocity(ref Vector3 value);

    public Vector3 velocity
    {
        get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
        set { INTERNAL_set_velocity(ref value); }
    }

    public extern float drag
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // Read from the simulated body.
    public extern bool isKinematic
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_centerOfMass(ref Vector3 value);

    // In the body's own space; fixed from then on.
    public Vector3 centerOfMass
    {
        set { INTERNAL_set_centerOfMass(ref value); }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_AddForce(Rigidbody self, ref Vector3 force, int mode);

    // Nothing on a kinematic body. The mode is the physics' force mode number.
    public void AddForce(Vector3 force, int mode)
    {
        INTERNAL_CALL_AddForce(this, ref force, mode);
    }

    public extern bool detectCollisions
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
