using OrvexEngine;

// Starts its body with a velocity picked at random between velocityA and
// velocityB (units a second).
public class RandomStartVelocity : MonoBehaviour
{
    public Vector3 velocityA;
    public Vector3 velocityB;

    void Start()
    {
        float t = Random.Range(0.0f, 1.0f);
        Rigidbody body = rigidbody;
        if (body)
            body.velocity = velocityB + (velocityA - velocityB) * t;
    }
}
