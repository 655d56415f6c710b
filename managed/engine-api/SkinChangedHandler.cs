namespace OrvexEngine
{
// Told whenever a skin becomes the current one.
public delegate void SkinChangedHandler();
}
