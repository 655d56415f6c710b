using OrvexEngine;

// Has the engine destroy its object lifetime seconds after start.
public class TimedDestroy : MonoBehaviour
{
    public float lifetime = 5.0f;

    void Start() { Destroy(gameObject, lifetime); }
}
