using System;

namespace OrvexEngine
{
public static class LocalClock
{
    // A fixed time that replaces the wall clock while it is set (tests step
    // the GUI's repeat timers with it); MinValue reads the wall clock.
    // Set through reflection only, which the compiler cannot see.
#pragma warning disable 0649
    private static DateTime s_FixedNow;
#pragma warning restore 0649

    public static DateTime Now { get { return s_FixedNow != DateTime.MinValue ? s_FixedNow : DateTime.Now; } }
}
}
