namespace OrvexEngine
{
// The engine's Collider; its members come with the bindings of its own area.
public class Collider : Component {}
}
