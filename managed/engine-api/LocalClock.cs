using System;

namespace OrvexEngine
{
public static class LocalClock
{
    public static DateTime Now { get { return DateTime.Now; } }
}
}
