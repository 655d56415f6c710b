using System;

namespace OrvexEngine
{
public static class LocalClock
{
    // A fixed time that replaces the wall clock while it is set (tests step
    // the GUI's repeat timers with it); MinValue reads the wall clock.
    private static DateTime s_FixedNow;

    public static DateTime Now { get { return s_FixedNow != DateTime.MinValue ? s_FixedNow : DateTime.Now; } }
}
}
