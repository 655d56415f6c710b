using OrvexEngine;

// Destroys its object once its lifetime has run out: each frame takes the
// frame time off the lifetime, and a lifetime below 0 ends the object (one
// that reaches exactly 0 lives one frame more).
public class TimedSelfDestruct : MonoBehaviour
{
    // Seconds left.
    public float lifetime;

    void Update()
    {
        lifetime -= Time.deltaTime;
        if (lifetime < 0.0f)
            DestroyObject(gameObject);
    }
}
