// Scripts whose lifecycle the player tests follow: every event is written to
// the journal, which the tests read and empty.
using System;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class Journal
{
    static StringBuilder text = new StringBuilder();

    public static void Add(string entry) { text.Append(entry).Append(' '); }

    public static string Take()
    {
        string taken = text.ToString().TrimEnd();
        text.Length = 0;
        return taken;
    }
}

public static class TestHooks
{
    // Destroys the behaviour's game object at once (DestroyImmediate).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyOwnGameObject(MonoBehaviour behaviour);
}

public class Plain : MonoBehaviour
{
    void Awake() { Journal.Add("Plain.Awake"); }
    void Start() { Journal.Add("Plain.Start"); }
    void Update() { Journal.Add("Plain.Update"); }
    void OnDestroy() { Journal.Add("Plain.OnDestroy"); }
}

public class Enabling : MonoBehaviour
{
    void Awake() { Journal.Add("Enabling.Awake"); }
    void OnEnable() { Journal.Add("Enabling.OnEnable"); }
    void Start() { Journal.Add("Enabling.Start"); }
    void Update() { Journal.Add("Enabling.Update"); }
    void OnDisable() { Journal.Add("Enabling.OnDisable"); }
    void OnGUI() {}
}

public class DataObject : ScriptableObject
{
    void Awake() { Journal.Add("DataObject.Awake"); }
    void OnEnable() { Journal.Add("DataObject.OnEnable"); }

    public static bool MakeWithNew() { return new DataObject() != null; }
}

public class Unscripted : ScriptableObject
{
    public static bool MakeWithNew() { return new Unscripted() != null; }
}

public class SelfDestroying : MonoBehaviour
{
    void OnEnable()
    {
        Journal.Add("SelfDestroying.OnEnable");
        TestHooks.DestroyOwnGameObject(this);
    }

    void OnGUI() {}
}

public class ThrowingUpdate : MonoBehaviour
{
    void Update()
    {
        Journal.Add("ThrowingUpdate.Update");
        throw new InvalidOperationException("thrown in Update");
    }
}

public class Listener : MonoBehaviour
{
    void OnWillRenderObject() { Journal.Add("Listener.OnWillRenderObject"); }
    void OnApplicationPause(bool paused) { Journal.Add("Listener.OnApplicationPause " + paused); }
}

public class LoadedProbe : MonoBehaviour
{
    void Awake() { Journal.Add("LoadedProbe.Awake"); }
    void Start() { Journal.Add("LoadedProbe.Start"); }
    void Update() { Journal.Add("LoadedProbe.Update"); }
}

public class Other : MonoBehaviour
{
    void Update() { Journal.Add("Other.Update"); }
}

[ComponentDependency(typeof(Plain))]
public class NeedsPlain : MonoBehaviour {}
