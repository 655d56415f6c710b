namespace OrvexEngine
{
// The engine's Font; its members come with the bindings of its own area.
public sealed class Font : Object {}
}
