namespace OrvexEngine
{
// The engine's Animation; its members come with the bindings of its own area.
public sealed class Animation : Behaviour {}
}
