using OrvexEngine;

// Plays a clip of its object's animated shape mesh, from its start, by the
// count of its HitCounter: the first step whose key is the new count.
public class ClipByCount : MonoBehaviour
{
    public AnimatedShapeMesh shapeMesh;
    public HitCounter counter;
    public ClipStep[] steps;

    void Awake()
    {
        shapeMesh = GetComponent<AnimatedShapeMesh>();
        counter = GetComponent<HitCounter>();
    }

    void OnEnable() { CounterListening.Subscribe(counter, OnValueChanged); }

    void OnDisable() { CounterListening.Unsubscribe(counter, OnValueChanged); }

    void OnValueChanged(int v)
    {
        if (!shapeMesh || steps == null)
            return;
        foreach (ClipStep step in steps)
        {
            if (step != null && step.key == v)
            {
                shapeMesh.Play(step.clip);
                return;
            }
        }
    }
}
