using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The managed face of an engine object. The host reads and writes the two
// fields by name; a wrapper whose object was destroyed compares equal to null.
public class Object
{
    private int m_InstanceID;
    private IntPtr m_CachedPtr;

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool CompareBaseObjects(Object lhs, Object rhs);

    public override bool Equals(object o) { return CompareBaseObjects(this, o as Object); }

    public override int GetHashCode() { return GetInstanceID(); }

    public int GetInstanceID() { return m_InstanceID; }

    public static implicit operator bool(Object exists) { return !CompareBaseObjects(exists, null); }

    public static bool operator ==(Object x, Object y) { return CompareBaseObjects(x, y); }

    public static bool operator !=(Object x, Object y) { return !CompareBaseObjects(x, y); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public override extern string ToString();

    // The identity the engine keeps for this object: its instance ID.
    internal int GetInstanceIdentifier() { return m_InstanceID; }
}

public class Component : Object {}
public class Behaviour : Component {}
public class MonoBehaviour : Behaviour
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern MonoBehaviour();
}
public class ScriptableObject : Object
{
    // An instance made with "new" instead of by the engine is reported and
    // bound to a script object of its own.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern ScriptableObject();
}
public sealed class GameObject : Object {}
public class Transform : Component {}
public class TextAsset : Object {}
public class AssetBundle : Object {}
public sealed class Camera : Behaviour {}
public class Texture : Object {}
public sealed class RenderTexture : Texture {}
}
