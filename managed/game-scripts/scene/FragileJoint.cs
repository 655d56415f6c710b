using OrvexEngine;

// A joint that the level can make break: Weaken (reached by the weaken
// message) lowers its break force and torque so that the next load breaks it.
public class FragileJoint : MonoBehaviour
{
    // Newtons and newton-metres: any real load is more.
    const float WeakLimit = 0.01f;

    public Joint joint;

    public void Weaken()
    {
        if (!joint)
            return;
        joint.breakForce = WeakLimit;
        joint.breakTorque = WeakLimit;
    }
}
