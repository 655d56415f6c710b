using OrvexEngine;

// Runs the sequence beside it each time it is enabled; disabling it stops the
// run's wait (a slide or growth already started finishes on the sequence).
public class SequencePlayer : MonoBehaviour
{
    public SequenceBase sequence;

    void Awake() { sequence = GetComponent(typeof(SequenceBase)) as SequenceBase; }

    void OnEnable() { SequenceBase.StartOn(this, sequence); }

    void OnDisable() { StopAllCoroutines(); }
}
