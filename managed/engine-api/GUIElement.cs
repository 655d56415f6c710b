namespace OrvexEngine
{
// The engine's GUIElement; its members come with the bindings of its own area.
public class GUIElement : Behaviour {}
}
