using OrvexEngine;

// Holds a kinematic body until Release (reached by the release message)
// hands it to the physics.
public class KinematicRelease : MonoBehaviour
{
    public Rigidbody body;

    public void Release()
    {
        if (body)
            body.isKinematic = false;
    }
}
