using OrvexEngine;

// Turns a flying body, at most turnRate degrees a second of game time, so
// that its local x axis points along its velocity in the screen (x, y)
// plane with its z axis along the world's. A body at rest turns back to the
// unrotated pose.
public class VelocityAligner : MonoBehaviour
{
    public float turnRate = 90.0f;

    void Update()
    {
        Rigidbody body = rigidbody;
        if (!body)
            return;
        Vector3 velocity = body.velocity;
        Quaternion target = Quaternion.LookRotation(Vector3.AxisZ, new Vector3(-velocity.y, velocity.x, 0.0f));
        transform.Rotation = Quaternion.TurnTowards(transform.Rotation, target, turnRate * Time.deltaTime);
    }
}
