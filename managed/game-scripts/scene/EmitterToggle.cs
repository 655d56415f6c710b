using OrvexEngine;

// Pulses the particle emitter on its object: a Pulse message switches it
// by mode, and revertDelay after the last pulse it switches back.
public class EmitterToggle : MonoBehaviour
{
    const string RevertMethod = "Revert";

    public EmitterToggleMode mode;
    // Seconds from the last pulse to the revert.
    public float revertDelay = 0.5f;

    // One pending revert: a new pulse moves it.
    public void Pulse()
    {
        CancelInvoke();
        Invoke(RevertMethod, revertDelay);
        if (mode == EmitterToggleMode.OnThenOff)
            SetEmitting(true);
        else if (mode == EmitterToggleMode.OffThenOn)
            SetEmitting(false);
    }

    public void Revert()
    {
        if (mode == EmitterToggleMode.OnThenOff)
            SetEmitting(false);
        else if (mode == EmitterToggleMode.OffThenOn)
            SetEmitting(true);
    }

    void SetEmitting(bool value)
    {
        ParticleEmitter emitter = particleEmitter;
        if (emitter)
            emitter.emit = value;
    }
}
