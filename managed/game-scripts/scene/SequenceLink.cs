using OrvexEngine;

// Runs the scene's chosen sequence, possibly on another object, once at start.
public class SequenceLink : MonoBehaviour
{
    public SequenceBase sequence;

    void Start() { SequenceBase.StartOn(this, sequence); }
}
