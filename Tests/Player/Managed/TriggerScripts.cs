// A trigger volume that logs who enters it, through the collider argument
// of its message.
using OrvexEngine;

public class TriggerLogger : MonoBehaviour
{
    void OnTriggerEnter(Collider other) { Debug.Write("Entered by " + other.name); }
}

// A body hung on a hinge too weak for it: logs the break once, with whether
// the value it got is the force that passed the limit of 1.
public class JointLogger : MonoBehaviour
{
    void OnJointBreak(float force) { Debug.Write(force > 1 ? "Joint broke above 1" : "Joint broke at " + force); }
}
