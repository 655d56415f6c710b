namespace OrvexEngine
{
// The engine's HingeJoint; its members come with the bindings of its own area.
public sealed class HingeJoint : Joint {}
}
