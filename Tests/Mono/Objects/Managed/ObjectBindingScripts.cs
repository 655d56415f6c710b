// Scripts for the tests of the Object, Component and GameObject bindings:
// each check runs engine calls from C# and answers with text the test
// compares.
using System;
using System.Text;
using OrvexEngine;

public interface IDamageable
{
    void Damage();
}

public class EnemyAI : MonoBehaviour, IDamageable
{
    public static int damaged;
    public void Damage() { ++damaged; }
    public static int pinged;
    void Ping() { ++pinged; }
}

public class Plain : MonoBehaviour {}

namespace Game.AI
{
public class Pilot : MonoBehaviour {}
}

public static class BindingChecks
{
    // What a call did: "ok" or "ok:<value>", else the exception's class and
    // message.
    internal delegate string Call();

    internal static string Outcome(Call call)
    {
        try
        {
            string value = call();
            return value == null ? "ok" : "ok:" + value;
        }
        catch (Exception e)
        {
            return e.GetType().Name + "(" + e.Message + ")";
        }
    }

    static string Text(object value) { return value == null ? "null" : value.ToString(); }

    // Every binding of the three classes through wrappers whose objects are
    // gone; each line is "binding=outcome".
    public static string DeadCalls(GameObject go, Component component, Type type)
    {
        StringBuilder lines = new StringBuilder();
        Action<string, Call> run = (name, call) => lines.Append(name).Append('=').Append(Outcome(call)).Append('\n');

        run("ToString", () => go.ToString());
        run("get_name", () => go.name);
        run("set_name", () => { go.name = "x"; return null; });
        run("CompareBaseObjects", () => (go == null).ToString());
        run("Destroy", () => { OrvexEngine.Object.Destroy(go); return null; });
        run("DestroyObject", () => { OrvexEngine.Object.DestroyObject(go, 0.0f); return null; });
        run("DontDestroyOnLoad", () => { OrvexEngine.Object.DontDestroyOnLoad(go); return null; });
        run("Internal_CloneSingle", () => Text(OrvexEngine.Object.CloneObject(go)));
        run("INTERNAL_CALL_Internal_InstantiateSingle",
            () => Text(OrvexEngine.Object.CloneObjectAt(go, new Vector3(), new Quaternion())));

        run("Component.get_gameObject", () => Text(component.gameObject));
        run("Component.get_transform", () => Text(component.transform));
        run("Component.get_rigidbody", () => Text(component.rigidbody));
        run("Component.get_camera", () => Text(component.camera));
        run("Component.get_animation", () => Text(component.animation));
        run("Component.get_renderer", () => Text(component.renderer));
        run("Component.get_audio", () => Text(component.audio));
        run("Component.get_guiTexture", () => Text(component.guiTexture));
        run("Component.get_collider", () => Text(component.collider));
        run("Component.get_particleEmitter", () => Text(component.particleEmitter));
        run("Component.GetComponent", () => Text(component.GetComponent(type)));
        run("Component.get_tag", () => component.tag);
        run("Component.SendMessage", () => component.SendMessage("Ping", null, 0).ToString());
        run("Component.BroadcastMessage", () => component.BroadcastMessage("Ping", null, 0).ToString());

        run("get_transform", () => Text(go.transform));
        run("get_rigidbody", () => Text(go.rigidbody));
        run("get_camera", () => Text(go.camera));
        run("get_light", () => Text(go.light));
        run("get_animation", () => Text(go.animation));
        run("get_constantForce", () => Text(go.constantForce));
        run("get_renderer", () => Text(go.renderer));
        run("get_audio", () => Text(go.audio));
        run("get_guiText", () => Text(go.guiText));
        run("get_networkView", () => Text(go.networkView));
        run("get_guiElement", () => Text(go.guiElement));
        run("get_guiTexture", () => Text(go.guiTexture));
        run("get_collider", () => Text(go.collider));
        run("get_hingeJoint", () => Text(go.hingeJoint));
        run("get_particleEmitter", () => Text(go.particleEmitter));
        run("GetComponent", () => Text(go.GetComponent(type)));
        run("GetComponentByName", () => Text(go.GetComponentByName("Transform")));
        run("GetComponentsInternal", () => Text(go.ComponentsOfType(type)));
        run("Internal_AddComponentWithType", () => Text(go.AddComponentOfType(type)));
        run("AddComponent", () => Text(go.AddComponent("Transform")));
        run("SendMessageUpwards", () => go.SendMessageUpwards("Ping").ToString());
        run("SendMessage", () => go.SendMessage("Ping").ToString());
        run("BroadcastMessage", () => go.BroadcastMessage("Ping").ToString());
        run("get_tag", () => go.tag);
        run("set_tag", () => { go.tag = "Player"; return null; });
        run("CompareTag", () => go.CompareTag("Player").ToString());
        run("CompareTag undefined", () => go.CompareTag("NoSuchTag").ToString());
        run("get_layer", () => go.layer.ToString());
        run("set_layer", () => { go.layer = 3; return null; });
        run("get_active", () => go.active.ToString());
        run("set_active", () => { go.active = true; return null; });
        run("SetActiveRecursively", () => { go.SetActiveRecursively(true); return null; });
        run("get_isStatic", () => go.isStatic.ToString());
        run("set_isStatic", () => { go.isStatic = true; return null; });
        run("get_isStaticBatchable", () => go.isStaticBatchable.ToString());
        run("SampleAnimation", () => { go.SampleAnimation(null, 0.0f); return null; });
        run("PlayAnimation", () => { go.PlayAnimation(null); return null; });
        run("StopAnimation", () => { go.StopAnimation(); return null; });
        return lines.ToString();
    }

    public static string Describe(OrvexEngine.Object target) { return Outcome(() => target.ToString()); }

    // The name after setting it, and its length.
    public static string RoundTripName(GameObject go, string name)
    {
        go.name = name;
        return go.name;
    }

    public static string DestroyNow(OrvexEngine.Object target)
    {
        OrvexEngine.Object.Destroy(target);
        return (target == null).ToString();
    }

    public static string Finds(Type type, Type iface)
    {
        GameObject hidden = GameObject.Find("Hidden");
        GameObject shown = GameObject.Find("Shown");
        GameObject nested = GameObject.Find("Shown/Inner");
        return Text(hidden) + "|" + Text(shown) + "|" + Text(nested);
    }

    // GetComponent on an inactive object, by an interface, and the
    // GetComponentsInternal flags over a parent with an inactive child.
    public static string Lookups(GameObject inactive, GameObject parent)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Text(inactive.GetComponent(typeof(EnemyAI)))).Append('|');
        text.Append(Text(inactive.GetComponent(typeof(IDamageable)))).Append('|');
        text.Append(Text(inactive.GetComponent<Plain>())).Append('|');
        text.Append(Text(inactive.GetComponent<EnemyAI>())).Append('|');
        text.Append(Text(inactive.GetComponentByName("EnemyAI"))).Append('|');
        text.Append(parent.ComponentsOfType(typeof(EnemyAI)).Length).Append('|');
        text.Append(parent.ComponentsOfTypeInChildren(typeof(EnemyAI)).Length).Append('|');
        text.Append(parent.ComponentsOfTypeInChildren(typeof(EnemyAI), true).Length).Append('|');
        Component[] untyped = parent.ComponentsOfTypeInChildren(typeof(EnemyAI), true);
        EnemyAI[] typed = parent.ComponentsOfTypeInChildren<EnemyAI>(true);
        text.Append(untyped.GetType().Name).Append('|').Append(typed.GetType().Name);
        return text.ToString();
    }

    public static string Messages(GameObject inactive, GameObject disabledHolder)
    {
        EnemyAI.pinged = 0;
        bool toInactive = inactive.SendMessage("Ping");
        int afterInactive = EnemyAI.pinged;
        bool toDisabled = disabledHolder.SendMessage("Ping", null, 1);
        bool nobody = disabledHolder.SendMessage("NoSuchMethod", null, 1);
        return toInactive + "|" + afterInactive + "|" + toDisabled + "|" + EnemyAI.pinged + "|" + nobody;
    }

    public static string Tags(GameObject go, GameObject dead)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Outcome(() => Text(GameObject.FindGameObjectWithTag("NoSuchTag")))).Append('|');
        text.Append(Outcome(() => go.tag)).Append('|');
        text.Append(Outcome(() => dead.CompareTag("NoSuchTag").ToString())).Append('|');
        text.Append(Outcome(() => { go.tag = "Player"; return go.tag; })).Append('|');
        text.Append(Outcome(() => go.CompareTag("Player").ToString())).Append('|');
        text.Append(Outcome(() => Text(GameObject.FindTagged("Player")))).Append('|');
        text.Append(Outcome(() => GameObject.FindGameObjectsWithTag("Player").Length.ToString()));
        return text.ToString();
    }

    public static string Creation()
    {
        StringBuilder text = new StringBuilder();
        GameObject tree = new GameObject("Tree");
        GameObject copy = (GameObject)OrvexEngine.Object.CloneObject(tree);
        GameObject copyOfCopy = (GameObject)OrvexEngine.Object.CloneObject(copy);
        text.Append(copy.name).Append('|').Append(copyOfCopy.name).Append('|');
        GameObject empty = new GameObject("");
        GameObject unnamed = new GameObject();
        text.Append('[').Append(empty.name).Append("]|").Append(unnamed.name).Append('|');
        text.Append(unnamed.active).Append('|').Append(Text(unnamed.transform)).Append('|');
        text.Append(unnamed.ComponentsOfType(typeof(Component)).Length).Append('|');
        text.Append(Outcome(() => Text(OrvexEngine.Object.CloneObject(null)))).Append('|');
        text.Append(Text(OrvexEngine.Object.FindFirstObjectOfType(typeof(Game.AI.Pilot)))).Append('|');
        text.Append(Text(GameObject.CreatePrimitive(7))).Append('|');
        GameObject withTypes = new GameObject("Typed", typeof(EnemyAI), typeof(Plain));
        Component[] all = withTypes.ComponentsOfType(typeof(Component));
        foreach (Component part in all)
            text.Append(part.GetType().Name).Append(',');
        return text.ToString();
    }

    // A copy placed at (1, 2, 3), turned half round the y axis.
    public static GameObject PlacedCopy(GameObject source)
    {
        Quaternion half = new Quaternion();
        half.y = 1.0f;
        Vector3 position = new Vector3();
        position.x = 1.0f;
        position.y = 2.0f;
        position.z = 3.0f;
        return (GameObject)OrvexEngine.Object.CloneObjectAt(source, position, half);
    }

    public static string Primitive(int type)
    {
        GameObject shape = GameObject.CreatePrimitive(type);
        if (shape == null)
            return "null";
        StringBuilder text = new StringBuilder(shape.name).Append(':');
        foreach (Component part in shape.ComponentsOfType(typeof(Component)))
            text.Append(part.GetType().Name).Append(',');
        return text.ToString();
    }

    public static string Adds(GameObject go)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Text(go.AddComponent("NoSuchClass"))).Append('|');
        text.Append(Text(go.AddComponent("GameObject"))).Append('|');
        text.Append(Text(go.AddComponentOfType(typeof(Rigidbody)))).Append('|');
        text.Append(Text(go.AddComponentOfType(typeof(Rigidbody)))).Append('|');
        text.Append(Text(go.AddComponentOfType<Plain>())).Append('|');
        go.layer = 5;
        go.layer = 32;
        text.Append(go.layer);
        return text.ToString();
    }

    // Each accessor's result class, "-" for null.
    public static string AccessorClasses(GameObject go, Component component)
    {
        object[] results = {
            go.transform, go.rigidbody, go.camera, go.light, go.animation, go.constantForce, go.renderer,
            go.audio, go.guiText, go.networkView, go.guiElement, go.guiTexture, go.collider, go.hingeJoint,
            go.particleEmitter, component.gameObject, component.transform, component.rigidbody, component.camera,
            component.animation, component.renderer, component.audio, component.guiTexture, component.collider,
            component.particleEmitter,
        };
        StringBuilder text = new StringBuilder();
        foreach (object result in results)
            text.Append(result == null ? "-" : result.GetType().Name).Append(',');
        return text.ToString();
    }

    public static string OtherGameObject(Collision collision) { return Text(collision.gameObject); }

    // Calls for the benchmark: each runs the operation count times.
    public static void TransformCalls(Component component, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Transform t = component.gameObject.transform;
        }
    }
    public static void TypedLookups(GameObject go, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            go.GetComponent<Plain>();
        }
    }
    public static bool NullTests(OrvexEngine.Object target, int count)
    {
        bool any = false;
        for (int i = 0; i < count; ++i)
            any |= target == null;
        return any;
    }
}

// Internal calls the tests and the benchmark register themselves.
public static class NativeProbes
{
    // Value-type results, returned by value from native code.
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    public static extern Quaternion Rotation();
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    public static extern Matrix4x4 Matrix();
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    public static extern void Empty();

    public static Quaternion ReadRotation() { return Rotation(); }
    public static Matrix4x4 ReadMatrix() { return Matrix(); }
    public static void EmptyCalls(GameObject unused, int count)
    {
        for (int i = 0; i < count; ++i)
            Empty();
    }
}
