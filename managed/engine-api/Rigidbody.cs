namespace OrvexEngine
{
// The engine's Rigidbody; its members come with the bindings of its own area.
public class Rigidbody : Component {}
}
