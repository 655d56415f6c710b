namespace OrvexEngine
{
// The engine's AudioSource; its members come with the bindings of its own area.
public sealed class AudioSource : Behaviour {}
}
