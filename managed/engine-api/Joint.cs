namespace OrvexEngine
{
// The engine's Joint; its members come with the bindings of its own area.
public class Joint : Component {}
}
