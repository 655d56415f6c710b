namespace OrvexEngine
{
// The engine's ConstantForce; its members come with the bindings of its own area.
public sealed class ConstantForce : Behaviour {}
}
