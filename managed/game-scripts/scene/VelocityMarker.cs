using OrvexEngine;

// Shows a body's velocity: its object sits at the velocity times scale from
// its parent's origin.
public class VelocityMarker : MonoBehaviour
{
    // A component on the body's object.
    public Component body;
    // Units of offset per unit of speed.
    public float scale = 1.0f;

    void Update()
    {
        if (!body)
            return;
        Rigidbody rigidBody = body.rigidbody;
        if (rigidBody)
            transform.LocalPosition = rigidBody.velocity * scale;
    }
}
