namespace OrvexEngine
{
// The engine's ParticleEmitter; its members come with the bindings of its own area.
public class ParticleEmitter : Component {}
}
