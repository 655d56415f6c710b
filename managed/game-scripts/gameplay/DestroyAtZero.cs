using OrvexEngine;

// Destroys its own object whenever its HitCounter announces zero or below.
// The destruction waits for the engine's next pass over delayed calls, so it
// never happens inside the notification that asked for it; asking again for
// an object already on its way is harmless.
public class DestroyAtZero : MonoBehaviour
{
    public HitCounter counter;
    // Its own object, taken at wake-up.
    public GameObject self;

    void Awake()
    {
        counter = GetComponent<HitCounter>();
        self = gameObject;
    }

    void OnEnable() { CounterListening.Subscribe(counter, OnValueChanged); }

    void OnDisable() { CounterListening.Unsubscribe(counter, OnValueChanged); }

    void OnValueChanged(int v)
    {
        if (v > 0 || !self)
            return;
        Destroy(self, float.Epsilon);
    }
}
