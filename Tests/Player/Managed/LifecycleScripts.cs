// Scripts whose lifecycle the player tests follow: every event is written to
// the journal, which the tests read and empty.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class Journal
{
    static StringBuilder text = new StringBuilder();
    // The thread that first used the journal: the tests take the journal on
    // the main thread before anything else.
    static int mainThread = System.Threading.Thread.CurrentThread.ManagedThreadId;

    public static bool OnMainThread() { return System.Threading.Thread.CurrentThread.ManagedThreadId == mainThread; }

    public static void Add(string entry) { text.Append(entry).Append(' '); }

    // Runs the collector and waits for the finalizers it queued.
    public static void Collect()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }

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

// Image effects: each journals its run and whether it was handed textures.
public class FinalEffect : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Journal.Add("FinalEffect " + (source != null) + " " + (destination != null));
    }
}

public class OpaqueEffect : MonoBehaviour
{
    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination) { Journal.Add("OpaqueEffect"); }
}

public class ToneMapper : MonoBehaviour
{
    [ImageEffectTransformsToLDR]
    void OnRenderImage(RenderTexture source, RenderTexture destination) { Journal.Add("ToneMapper"); }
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

// One-line methods that throw, as the engine calls them: Update, LateUpdate,
// a coroutine step and the target of a message a script sends. Each message
// stands on the line of its throw only.
public class ThrowsInUpdate : MonoBehaviour
{
    void Update() { throw new InvalidOperationException("one-line Update"); }
}

public class ThrowsInLateUpdate : MonoBehaviour
{
    void LateUpdate() { throw new InvalidOperationException("one-line LateUpdate"); }
}

public class ThrowsInCoroutineStep : MonoBehaviour
{
    sealed class Step : IEnumerator
    {
        public object Current { get { return null; } }
        public bool MoveNext() { throw new InvalidOperationException("one-line coroutine step"); }
        public void Reset() {}
    }

    void Start() { StartCoroutine(new Step()); }
}

public class ThrowsInMessageTarget : MonoBehaviour
{
    void Update()
    {
        gameObject.SendMessage("Target");
    }

    void Target() { throw new InvalidOperationException("one-line message target"); }
}

// Update calls Outer, which calls Inner, which throws; each is short enough
// for the runtime to inline into its caller.
public class ThrowsTwoCallsDeep : MonoBehaviour
{
    void Update() { Outer(); }
    void Outer() { Inner(); }
    void Inner() { throw new InvalidOperationException("two calls deep"); }
}

// Inner is too long to be inlined for its size; its attribute asks for it.
public class ThrowsInAggressivelyInlined : MonoBehaviour
{
    int sum;

    void Update() { Outer(); }
    void Outer() { Inner(sum + 1, sum * 2); }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void Inner(int first, int second)
    {
        sum = first + second;
        if (sum < 0)
            sum = first - second;
        throw new InvalidOperationException("aggressively inlined");
    }
}

public class ThrowsInCoroutineAfterAWait : MonoBehaviour
{
    void Start() { StartCoroutine(Run()); }

    IEnumerator Run()
    {
        yield return new WaitForSeconds(0.2f);
        Outer();
    }

    void Outer() { Inner(); }
    void Inner() { throw new InvalidOperationException("coroutine after a wait"); }
}

public class ThrowsInStaticConstructor : MonoBehaviour
{
    static class Settings
    {
        public static int value;

        static Settings() { throw new InvalidOperationException("static constructor"); }
    }

    void Update() { Settings.value++; }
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

// A script the level's preload data holds but no object uses: its class is
// never initialised, so its static constructor never runs.
public class UnusedProbe : MonoBehaviour
{
    static UnusedProbe() { Journal.Add(Journal.OnMainThread() ? "UnusedProbe.static" : "UnusedProbe.static-elsewhere"); }

    void Update() { Journal.Add("UnusedProbe.Update"); }
    void OnCollisionEnter(Collision collision) { Journal.Add("UnusedProbe.OnCollisionEnter"); }
}

public class Other : MonoBehaviour
{
    void Update() { Journal.Add("Other.Update"); }
}

[ComponentDependency(typeof(Plain))]
public class NeedsPlain : MonoBehaviour {}

// Coroutines: each step writes its name and the frame count it saw.
public class Stepping : MonoBehaviour
{
    IEnumerator Start()
    {
        Journal.Add(StartCoroutine(EndsAtOnce()) == null ? "finished-null" : "finished-coroutine");
        Coroutine waiting = StartCoroutine(Frames("frames", 2));
        Journal.Add(waiting != null ? "running" : "lost");
        yield return null;
        Journal.Add("start.1");
        yield return waiting;
        Journal.Add("start.joined");
        yield return StartCoroutine(EndsAtOnce());
        Journal.Add("start.done");
    }

    IEnumerator EndsAtOnce()
    {
        Journal.Add("ends");
        yield break;
    }

    IEnumerator Frames(string name, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Journal.Add(name + "." + i);
            yield return null;
        }
    }
}

// A coroutine that throws in its second step, and one whose enumerator is a
// value type: each step writes the count the enumerator holds.
public class SteppingOddly : MonoBehaviour
{
    struct Counter : IEnumerator
    {
        int count;
        public object Current { get { return null; } }
        public bool MoveNext()
        {
            ++count;
            Journal.Add("struct." + count);
            return count < 3;
        }
        public void Reset() { count = 0; }
    }

    void Start()
    {
        StartCoroutine(Throws());
        StartCoroutine(new Counter());
    }

    IEnumerator Throws()
    {
        Journal.Add("throws.0");
        yield return null;
        throw new InvalidOperationException("thrown in a coroutine");
    }
}

public class Stopping : MonoBehaviour
{
    void Start()
    {
        StartCoroutine("Loop", "named");
        StartCoroutine(Loop("auto"));
        StartCoroutine(Fixed());
        StartCoroutine(EndOfFrame());
    }

    IEnumerator Loop(object name)
    {
        while (true)
        {
            Journal.Add((string)name);
            yield return null;
        }
    }

    IEnumerator Fixed()
    {
        while (true)
        {
            yield return new WaitForFixedUpdate();
            Journal.Add("fixed");
        }
    }

    IEnumerator EndOfFrame()
    {
        while (true)
        {
            yield return new WaitForEndOfFrame();
            Journal.Add("end");
        }
    }
}

public class Invoking : MonoBehaviour
{
    void Start()
    {
        float[] rates = { 0.00001f, 0.0000101f, -1f, float.NaN, 0f };
        foreach (float rate in rates)
        {
            try
            {
                InvokeRepeating("Once", 0f, rate);
                Journal.Add("ok");
            }
            catch (Exception e)
            {
                Journal.Add(e.GetType().Name);
            }
        }
        CancelInvoke("Once");
        Invoke("Once", 0f);
        Invoke("once", 0f);
        Invoke("WithParameter", 0f);
        InvokeRepeating("Tick", 0f, 10f);
        Journal.Add(IsInvoking("Once") ? "invoking" : "idle");
        Journal.Add(IsInvoking(null) ? "null-invoking" : "null-idle");
    }

    void Once() { Journal.Add("Once." + IsInvoking("Once")); }
    void WithParameter(int value) { Journal.Add("WithParameter"); }
    void Tick() { Journal.Add("Tick"); }
}

public class Logging : MonoBehaviour
{
    void Start()
    {
        Debug.WriteError("an error");
        Debug.Write("a log", this);
        Debug.Write(null);
        try { Debug.WriteError(null); } catch (NullReferenceException) { Journal.Add("WriteError-null"); }
        try { StartCoroutine_Auto(null); } catch (NullReferenceException e) { Journal.Add("auto:" + e.Message); }
        Journal.Add(enabled ? "enabled" : "disabled");
    }
}

public static class WaitAndLogHooks
{
    // A managed AsyncOperation over the test's native operation, which the
    // test completes.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AsyncOperation PendingOperation();
    // How many coroutines yield it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int Waiters();
    // The wrapper of a game object destroyed since.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern GameObject DestroyedGameObject();
}

// Each kind of wait once, beside the frame's own calls; Start returning an
// enumerator is itself a coroutine.
public class Waiting : MonoBehaviour
{
    IEnumerator Start()
    {
        StartCoroutine(Seconds());
        StartCoroutine(Fixed());
        StartCoroutine(EndOfFrame());
        Journal.Add("start.wait");
        yield return null;
        Journal.Add("start.next");
    }

    IEnumerator Seconds()
    {
        yield return new WaitForSeconds(0.5f);
        Journal.Add("seconds");
    }

    IEnumerator Fixed()
    {
        yield return new WaitForFixedUpdate();
        Journal.Add("fixed");
    }

    IEnumerator EndOfFrame()
    {
        yield return new WaitForEndOfFrame();
        Journal.Add("end");
    }

    void FixedUpdate() { Journal.Add("FixedUpdate"); }
    void Update() { Journal.Add("Update"); }
    void LateUpdate() { Journal.Add("LateUpdate"); }
}

// Two coroutines started by name wait for one third coroutine.
public class Joining : MonoBehaviour
{
    Coroutine shared;

    void Start()
    {
        shared = StartCoroutine(Shared());
        StartCoroutine("Waiter", "first");
        StartCoroutine("Waiter", "second");
    }

    IEnumerator Shared()
    {
        yield return null;
        yield return null;
        Journal.Add("shared.done");
    }

    IEnumerator Waiter(object name)
    {
        Journal.Add(name + ".wait");
        yield return shared;
        Journal.Add(name + ".joined");
    }
}

public class Awaiting : MonoBehaviour
{
    void Start()
    {
        AsyncOperation operation = WaitAndLogHooks.PendingOperation();
        for (int i = 0; i < WaitAndLogHooks.Waiters(); ++i)
            StartCoroutine(Await("await." + i, operation));
    }

    IEnumerator Await(string name, AsyncOperation operation)
    {
        yield return operation;
        Journal.Add(name);
    }
}

public class LoggingMore : MonoBehaviour
{
    void Start()
    {
        Debug.Write("destroyed context", WaitAndLogHooks.DestroyedGameObject());
        TestHooks.DestroyOwnGameObject(this);
        Debug.Write(null);
        typeof(Debug).GetMethod("Internal_Log", System.Reflection.BindingFlags.NonPublic |
                                                    System.Reflection.BindingFlags.Static)
            .Invoke(null, new object[] { 3, "level three", null });
        try
        {
            Journal.Add(enabled ? "enabled" : "disabled");
        }
        catch (NullReferenceException e)
        {
            Journal.Add("enabled:" + e.Message + ".");
        }
    }
}

// Every frame new coroutines whose managed Coroutine objects are garbage at
// once, and a collection whose finalizers run on their own thread while the
// frame goes on stepping coroutines.
public class Churning : MonoBehaviour
{
    void Update()
    {
        for (int i = 0; i < 20; ++i)
            StartCoroutine(Short());
        GC.Collect();
    }

    IEnumerator Short()
    {
        yield return null;
        yield return null;
    }
}

namespace OrvexEngine
{
// The scripts' terrain hook that every camera calls before it culls. Only the
// masks the tests choose are journaled (other cameras cull with theirs); one
// of them throws.
public class Terrain
{
    public static void CullAllTerrains(int mask)
    {
        if (mask == 0x1234)
            Journal.Add("CullAllTerrains " + mask);
        if (mask == 0x666)
            throw new InvalidOperationException("terrain cull failed");
    }
}
}
