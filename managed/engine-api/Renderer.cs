namespace OrvexEngine
{
// The engine's Renderer; its members come with the bindings of its own area.
public class Renderer : Component {}
}
