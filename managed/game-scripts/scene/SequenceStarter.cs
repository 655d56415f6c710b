using OrvexEngine;

// Runs the sequence beside it once, at start, when there is one.
public class SequenceStarter : MonoBehaviour
{
    public SequenceBase sequence;

    void Awake() { sequence = GetComponent(typeof(SequenceBase)) as SequenceBase; }

    void Start() { SequenceBase.StartOn(this, sequence); }
}
