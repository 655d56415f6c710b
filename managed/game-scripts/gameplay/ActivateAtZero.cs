using OrvexEngine;

// Activates target with its children whenever its object's HitCounter
// announces zero or below.
public class ActivateAtZero : MonoBehaviour
{
    public HitCounter counter;
    public GameObject target;

    void Awake() { counter = GetComponent<HitCounter>(); }

    void OnEnable() { CounterListening.Subscribe(counter, OnValueChanged); }

    void OnDisable() { CounterListening.Unsubscribe(counter, OnValueChanged); }

    void OnValueChanged(int v)
    {
        if (v <= 0 && target)
            target.SetActiveRecursively(true);
    }
}
