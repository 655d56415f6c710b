namespace OrvexEngine
{
// How a curve or an animation treats time outside its range.
public enum WrapMode
{
    Default = 0,
    Clamp = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
}
}
