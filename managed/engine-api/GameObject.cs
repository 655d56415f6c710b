using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A scene node: a name, a tag, a layer, an active flag and its components.
public sealed class GameObject : Object
{
    // Each constructor creates the native game object (with a Transform) and
    // binds this wrapper to it.
    public GameObject(string name) { Internal_CreateGameObject(this, name); }
    public GameObject() { Internal_CreateGameObject(this, null); }
    public GameObject(string name, params Type[] components)
    {
        Internal_CreateGameObject(this, name);
        foreach (Type type in components)
            AddComponentOfType(type);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_CreateGameObject(GameObject mono, string name);
    // 0 sphere, 1 capsule, 2 cylinder, 3 cube, 4 plane; any other value null.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern GameObject CreatePrimitive(int type);
    // The active game object at the transform path, else null.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern GameObject Find(string name);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern GameObject FindGameObjectWithTag(string tag);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern GameObject[] FindGameObjectsWithTag(string tag);
    public static GameObject FindTagged(string tag) { return FindGameObjectWithTag(tag); }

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
    public extern Light light
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern Animation animation
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern ConstantForce constantForce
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
    public extern GUIText guiText
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern NetworkView networkView
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern GUIElement guiElement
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
    public extern HingeJoint hingeJoint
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
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Component GetComponentByName(string type);

    // This game object's first live component of the type when it is active,
    // else the first found below it, depth first in child order.
    public Component FirstComponentInChildren(Type type)
    {
        if (active)
        {
            Component own = GetComponent(type);
            if (own)
                return own;
        }
        Transform self = transform;
        if (!self)
            return null;
        IEnumerator children = ((IEnumerable)self).GetEnumerator();
        try
        {
            while (children.MoveNext())
            {
                Transform child = (Transform)children.Current;
                Component found = child.gameObject.FirstComponentInChildren(type);
                if (found)
                    return found;
            }
        }
        finally
        {
            IDisposable disposable = children as IDisposable;
            if (disposable != null)
                disposable.Dispose();
        }
        return null;
    }
    public T FirstComponentInChildren<T>() where T : Component { return FirstComponentInChildren(typeof(T)) as T; }

    // Flags: the array is of the searched type (else of Component), the
    // children are searched too, inactive game objects are included.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern Component[] GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                     bool includeInactive);
    public Component[] ComponentsOfType(Type type) { return GetComponentsInternal(type, false, false, true); }
    public T[] ComponentsOfType<T>() where T : Component { return (T[])GetComponentsInternal(typeof(T), true, false, true); }
    public Component[] ComponentsOfTypeInChildren(Type type) { return ComponentsOfTypeInChildren(type, false); }
    public Component[] ComponentsOfTypeInChildren(Type type, bool includeInactive)
    {
        return GetComponentsInternal(type, false, true, includeInactive);
    }
    public T[] ComponentsOfTypeInChildren<T>(bool includeInactive) where T : Component
    {
        return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive);
    }
    public T[] ComponentsOfTypeInChildren<T>() where T : Component { return ComponentsOfTypeInChildren<T>(false); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern Component Internal_AddComponentWithType(Type componentType);
    // By class name; a refusal is logged and gives null.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Component AddComponent(string className);
    public Component AddComponentOfType(Type componentType) { return Internal_AddComponentWithType(componentType); }
    public T AddComponentOfType<T>() where T : Component { return AddComponentOfType(typeof(T)) as T; }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool SendMessageUpwards(string methodName, object value, int options);
    public bool SendMessageUpwards(string methodName, object value) { return SendMessageUpwards(methodName, value, 0); }
    public bool SendMessageUpwards(string methodName) { return SendMessageUpwards(methodName, null, 0); }
    public bool SendMessageUpwards(string methodName, int options) { return SendMessageUpwards(methodName, null, options); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool SendMessage(string methodName, object value, int options);
    public bool SendMessage(string methodName, object value) { return SendMessage(methodName, value, 0); }
    public bool SendMessage(string methodName) { return SendMessage(methodName, null, 0); }
    public bool SendMessage(string methodName, int options) { return SendMessage(methodName, null, options); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool BroadcastMessage(string methodName, object parameter, int options);
    public bool BroadcastMessage(string methodName, object parameter) { return BroadcastMessage(methodName, parameter, 0); }
    public bool BroadcastMessage(string methodName) { return BroadcastMessage(methodName, null, 0); }
    public bool BroadcastMessage(string methodName, int options) { return BroadcastMessage(methodName, null, options); }

    public extern string tag
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool CompareTag(string tag);
    public extern int layer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    public extern bool active
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SetActiveRecursively(bool state);
    public extern bool isStatic
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    public extern bool isStaticBatchable
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SampleAnimation(AnimationClip animation, float time);
    // Retired: each only logs that the animation component is to be used.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void PlayAnimation(AnimationClip animation);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void StopAnimation();
}
}
