using OrvexEngine;

// Makes its object's particle emitter burst every interval seconds while the
// component is enabled, the first burst one interval after enabling.
public class ParticleBurstTimer : MonoBehaviour
{
    // The scheduled burst's name (a delayed call by name).
    const string BurstMethod = "Burst";

    // 0 or less: the emitter's own random amount between its minimum and
    // maximum emission; otherwise exactly this many particles.
    public int burstCount;
    public float interval = 1.0f;

    void OnEnable() { InvokeRepeating(BurstMethod, interval, interval); }

    void OnDisable() { CancelInvoke(); }

    public void Burst() { Emit(particleEmitter, burstCount); }

    // One burst of the emitter (nothing without one): its own random amount
    // for a count of 0 or less, otherwise exactly count particles.
    public static void Emit(ParticleEmitter emitter, int count)
    {
        if (!emitter)
            return;
        if (count <= 0)
            emitter.EmitParticles();
        else
            emitter.EmitParticles(count);
    }
}
