using OrvexEngine;

// Kicks body by kick (a velocity change, units a second) after random pauses
// of minDelay to maxDelay seconds, skipping a kick while the body moves at
// maxSpeed or faster. Every change of the body's kinematic state kicks at
// once and starts one more chain of kicks beside those already running.
public class RandomKicker : MonoBehaviour
{
    // AddForce's mode for a change of velocity, whatever the mass.
    const int VelocityChange = 2;

    public Rigidbody body;
    public Vector3 kick;
    public float minDelay;
    public float maxDelay;
    public float maxSpeed = float.PositiveInfinity;
    // The body's kinematic state seen last frame.
    public bool wasKinematic = true;

    void Start() { Kick(); }

    void OnDisable() { CancelInvoke(); }

    void Kick()
    {
        if (body && body.velocity.LengthSquared < maxSpeed * maxSpeed)
            body.AddForce(kick, VelocityChange);
        Invoke("Kick", Random.Range(minDelay, maxDelay));
    }

    void Update()
    {
        if (!body)
            return;
        bool kinematic = body.isKinematic;
        if (kinematic != wasKinematic)
            Kick();
        wasKinematic = kinematic;
    }
}
