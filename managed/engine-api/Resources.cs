using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The game's resources by path.
public sealed class Resources
{
    // Every resource at or under the path whose class is the type (or a game
    // object's component of the type).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Object[] LoadAll(string path, Type systemTypeInstance);
    public static Object[] LoadAll(string path) { return LoadAll(path, typeof(Object)); }
}
}
