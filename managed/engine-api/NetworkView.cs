namespace OrvexEngine
{
// The engine's NetworkView; its members come with the bindings of its own area.
public sealed class NetworkView : Behaviour {}
}
