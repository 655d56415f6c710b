using OrvexEngine;

// Shows its object and all its children once its rigid body is slower than
// speedThreshold (world units per second); a threshold of 0, or not a
// number, never reveals.
public class SlowBodyReveal : MonoBehaviour
{
    public float speedThreshold;

    void Update()
    {
        Rigidbody body = rigidbody;
        if (body && body.velocity.LengthSquared < speedThreshold * speedThreshold)
            gameObject.SetActiveRecursively(true);
    }
}
