namespace OrvexEngine
{
// The space of a relative movement or rotation: the world's axes, or the
// transform's own.
public enum TransformSpace
{
    World = 0,
    Local = 1,
}
}
