namespace OrvexEngine
{
// The engine's Light; its members come with the bindings of its own area.
public sealed class Light : Behaviour {}
}
