namespace OrvexEngine
{
// The engine's GUIText; its members come with the bindings of its own area.
public sealed class GUIText : GUIElement {}
}
