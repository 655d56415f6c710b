using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The game clock. Inside FixedUpdate and physics the getters answer the
// fixed-step clock, elsewhere the frame clock.
public sealed class Time
{
    // Seconds of game time.
    public static extern float time
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern float deltaTime
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern float smoothDeltaTime
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern float fixedDeltaTime
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public static extern float timeSinceLevelLoad
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // Real seconds since the clock was last reset.
    public static extern float realtimeSinceStartup
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // Below 100 is taken (0 stops game time); 100 or more is refused with an
    // error and the scale stays.
    public static extern float timeScale
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
