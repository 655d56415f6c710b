using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The legacy particle emitter: continuous emission at a rate between the
// minimum and the maximum, and bursts on demand.
public class ParticleEmitter : Component
{
    // Switching emission on starts from where the emitter stands.
    public extern bool emit
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // Particles per second; a negative rate is kept as 0.
    public extern float minEmission
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern float maxEmission
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Emit2(int count);

    // A burst of a random count between the two rates, truncated toward zero.
    public void EmitParticles()
    {
        Emit2((int)Random.Range(minEmission, maxEmission));
    }

    // A burst of count particles at once, within the emitter's particle cap.
    public void EmitParticles(int count) { Emit2(count); }
}
}
