namespace OrvexEngine
{
// The engine's GUITexture; its members come with the bindings of its own area.
public sealed class GUITexture : GUIElement {}
}
