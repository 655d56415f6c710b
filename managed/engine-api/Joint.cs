using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A joint between a rigid body and another body or the world. It breaks when
// a force or torque above its limits acts on it; +infinity never breaks.
public class Joint : Component
{
    public extern float breakForce
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern float breakTorque
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
