using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// Numbers from the scripts' own generator, seeded once when the player
// starts; level loads leave it where it is.
public sealed class Random
{
    // max for a draw of 0, min for a draw of 1: both bounds can occur, and
    // min may exceed max.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float Range(float min, float max);
    // [min, max) upward, (max, min] downward; min when they are equal.
    public static int Range(int min, int max) { return RandomRangeInt(min, max); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int RandomRangeInt(int min, int max);

    // In [0, 1], both ends included.
    public static extern float value
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern Vector3 onUnitSphere
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
