using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A part of a game object. The accessors and lookups reach the component's
// own game object; a component attached to none raises.
public class Component : Object
{
    public extern GameObject gameObject
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Transform transform
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Rigidbody rigidbody
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Camera camera
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Animation animation
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Renderer renderer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern AudioSource audio
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern GUITexture guiTexture
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Collider collider
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern ParticleEmitter particleEmitter
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Component GetComponent(Type type);
    public T GetComponent<T>() where T : Component { return GetComponent(typeof(T)) as T; }
    public Component GetComponentByName(string type) { return gameObject.GetComponentByName(type); }
    public Component FirstComponentInChildren(Type type) { return gameObject.FirstComponentInChildren(type); }
    public T FirstComponentInChildren<T>() where T : Component { return FirstComponentInChildren(typeof(T)) as T; }
    public Component[] ComponentsOfTypeInChildren(Type type) { return ComponentsOfTypeInChildren(type, false); }
    public Component[] ComponentsOfTypeInChildren(Type type, bool includeInactive)
    {
        return gameObject.ComponentsOfTypeInChildren(type, includeInactive);
    }
    public T[] ComponentsOfTypeInChildren<T>(bool includeInactive) where T : Component
    {
        return gameObject.ComponentsOfTypeInChildren<T>(includeInactive);
    }
    public T[] ComponentsOfTypeInChildren<T>() where T : Component { return ComponentsOfTypeInChildren<T>(false); }

    public extern string tag
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool SendMessage(string methodName, object value, int options);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool BroadcastMessage(string methodName, object parameter, int options);
    public void BroadcastMessage(string methodName, int options) { BroadcastMessage(methodName, null, options); }
}
}
