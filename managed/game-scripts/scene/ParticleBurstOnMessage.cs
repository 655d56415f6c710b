using OrvexEngine;

// Makes its object's particle emitter burst once each time EmitBurst is
// called, by name or directly.
public class ParticleBurstOnMessage : MonoBehaviour
{
    // 0 or less: the emitter's own random amount; otherwise exactly this many.
    public int burstCount;

    public void EmitBurst() { Burst(); }

    public void Burst() { ParticleBurstTimer.Emit(particleEmitter, burstCount); }
}
