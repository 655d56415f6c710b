using OrvexEngine;

// Sets its object's particle emission by the count of its HitCounter: every
// step whose key is the new count applies, so the last one wins; a count
// without a step leaves the emission as it is.
public class EmissionByCount : MonoBehaviour
{
    public ParticleEmitter emitter;
    public HitCounter counter;
    public EmissionStep[] steps;

    void Awake()
    {
        emitter = GetComponent<ParticleEmitter>();
        counter = GetComponent<HitCounter>();
    }

    void OnEnable() { CounterListening.Subscribe(counter, OnValueChanged); }

    void OnDisable() { CounterListening.Unsubscribe(counter, OnValueChanged); }

    void OnValueChanged(int v)
    {
        if (!emitter || steps == null)
            return;
        foreach (EmissionStep step in steps)
        {
            if (step == null || step.key != v)
                continue;
            emitter.minEmission = step.emission;
            emitter.maxEmission = step.emission;
        }
    }
}
