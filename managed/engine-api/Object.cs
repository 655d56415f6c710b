using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The managed face of an engine object. The host reads and writes the two
// fields by name; a wrapper whose object was destroyed compares equal to null.
public class Object
{
    // Written by the host only, which the compiler cannot see.
#pragma warning disable 0169, 0649
    private int m_InstanceID;
    private IntPtr m_CachedPtr;
#pragma warning restore 0169, 0649

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool CompareBaseObjects(Object lhs, Object rhs);

    public override bool Equals(object o) { return CompareBaseObjects(this, o as Object); }

    public override int GetHashCode() { return GetInstanceID(); }

    public int GetInstanceID() { return m_InstanceID; }

    public static implicit operator bool(Object exists) { return !CompareBaseObjects(exists, null); }

    public static bool operator ==(Object x, Object y) { return CompareBaseObjects(x, y); }

    public static bool operator !=(Object x, Object y) { return !CompareBaseObjects(x, y); }

    // "null" for a dead object, else "name (type)".
    [MethodImpl(MethodImplOptions.InternalCall)]
    public override extern string ToString();

    public extern string name
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The object is destroyed by the delayed-call pass after t seconds; with
    // t 0 or less a behaviour (or every behaviour of a game object and of its
    // direct children) is disabled at once. Null or dead: nothing.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Destroy(Object obj, float t);
    public static void Destroy(Object obj) { Destroy(obj, 0.0f); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyObject(Object obj, float t);
    public static void DestroyObject(Object obj) { DestroyObject(obj, 0.0f); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DontDestroyOnLoad(Object target);

    // The live scene objects of the type, in instance-ID order.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Object[] FindObjectsOfType(Type type);
    public static Object FindFirstObjectOfType(Type type)
    {
        Object[] objects = FindObjectsOfType(type);
        return objects != null && objects.Length > 0 ? objects[0] : null;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Object Internal_CloneSingle(Object data);
    private static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
    {
        return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);

    // A copy named "<name>(Clone)", placed at position and rotation when it is
    // a game object or a component.
    public static Object CloneObjectAt(Object original, Vector3 position, Quaternion rotation)
    {
        RequireNonNullArgument(original, "The object to copy is null.");
        return Internal_InstantiateSingle(original, position, rotation);
    }
    public static Object CloneObject(Object original)
    {
        RequireNonNullArgument(original, "The object to copy is null.");
        return Internal_CloneSingle(original);
    }

    // Only the reference is tested: a destroyed object passes.
    private static void RequireNonNullArgument(object argument, string message)
    {
        if (argument == null)
            throw new ArgumentException(message);
    }

    // The identity the engine keeps for this object: its instance ID.
    internal int GetInstanceIdentifier() { return m_InstanceID; }
}
}
