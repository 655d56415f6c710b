// Fixtures of the script-message tests: components that journal the engine's
// messages, the call forms and the coroutine waits game scripts rely on, and
// the rows that make them. Each row builds its objects through BenchScene.
using System.Collections;
using OrvexEngine;

public class LifecycleProbe : MonoBehaviour
{
    void Awake() { Journal.Add(name + ".Awake"); }
    void OnEnable() { Journal.Add(name + ".OnEnable"); }
    void Start() { Journal.Add(name + ".Start"); }
    void Update() { Journal.Add(name + ".Update"); }
    void OnDisable() { Journal.Add(name + ".OnDisable"); }
    void OnDestroy() { Journal.Add(name + ".OnDestroy"); }
}

// Journals the first GUI event of each frame (a frame has several).
public class GuiProbe : MonoBehaviour
{
    bool seenThisFrame;

    void Update() { seenThisFrame = false; }

    void OnGUI()
    {
        if (seenThisFrame)
            return;
        seenThisFrame = true;
        Journal.Add(name + ".OnGUI");
    }
}

// On a trigger: the first enter and the first stay of each other collider.
public class TriggerProbe : MonoBehaviour
{
    bool stayed;

    void OnTriggerEnter(Collider other) { Journal.Add(name + ".OnTriggerEnter(" + other.gameObject.name + ")"); }

    void OnTriggerStay(Collider other)
    {
        if (stayed)
            return;
        stayed = true;
        Journal.Add(name + ".OnTriggerStay(" + other.gameObject.name + ")");
    }
}

// On a wall: the first enter, the first stay and the exit of a body; after a
// few steps in contact the body is sent back, so that it leaves.
public class CollisionProbe : MonoBehaviour
{
    const int StaysBeforeReturn = 3;
    int stays;

    void OnCollisionEnter(Collision collision)
    {
        Journal.Add(name + ".OnCollisionEnter(" + collision.gameObject.name + ")");
    }

    void OnCollisionStay(Collision collision)
    {
        ++stays;
        if (stays == 1)
            Journal.Add(name + ".OnCollisionStay(" + collision.gameObject.name + ")");
        if (stays == StaysBeforeReturn)
            collision.gameObject.rigidbody.velocity = new Vector3(-4.0f, 0.0f, 0.0f);
    }

    void OnCollisionExit(Collision collision)
    {
        Journal.Add(name + ".OnCollisionExit(" + collision.gameObject.name + ")");
    }
}

// Receives messages by name, with and without an argument.
public class CallProbe : MonoBehaviour
{
    void Ping() { Journal.Add(name + ".Ping"); }
    void PingWith(object value) { Journal.Add(name + ".PingWith(" + value + ")"); }
}

// Start as a coroutine that waits one frame.
public class NextFrameProbe : MonoBehaviour
{
    IEnumerator Start()
    {
        Journal.Add(name + ".Start");
        yield return null;
        Journal.Add(name + ".Next");
    }
}

// A coroutine waiting for seconds of game time.
public class SecondsProbe : MonoBehaviour
{
    public static float waitSeconds = 0.25f;
    public static float startedAt;

    void Start() { StartCoroutine(Wait()); }

    IEnumerator Wait()
    {
        startedAt = Time.time;
        Journal.Add(name + ".Waiting");
        yield return new WaitForSeconds(waitSeconds);
        Journal.Add(name + ".Waited");
    }
}

// A coroutine waiting for another one to end; a stopped coroutine never
// resumes.
public class JoinProbe : MonoBehaviour
{
    void Start()
    {
        StartCoroutine(Outer());
        StartCoroutine("Stopped");
    }

    IEnumerator Outer()
    {
        Journal.Add(name + ".Outer");
        yield return StartCoroutine(Inner());
        Journal.Add(name + ".Joined");
    }

    IEnumerator Inner()
    {
        yield return null;
        Journal.Add(name + ".Inner");
        yield return null;
        Journal.Add(name + ".InnerDone");
    }

    IEnumerator Stopped()
    {
        yield return null;
        Journal.Add(name + ".NeverHere");
    }

    void Update() { StopCoroutine("Stopped"); }
}

// A coroutine waiting for a web request.
public class WebWaitProbe : MonoBehaviour
{
    public static string url;

    void Start() { StartCoroutine(Fetch()); }

    IEnumerator Fetch()
    {
        WWW request = new WWW(url);
        Journal.Add(name + ".Requested");
        yield return request;
        Journal.Add(name + ".Fetched(" + request.isDone + "," + request.Text + ")");
    }
}

public static class MessageRows
{
    static GameObject Probed(string name, System.Type probe)
    {
        GameObject gameObject = BenchScene.Make(name);
        gameObject.AddComponentOfType(probe);
        return gameObject;
    }

    public static void MakeLife() { Probed("Life", typeof(LifecycleProbe)); }

    public static void DisableLife() { (BenchScene.Find("Life").GetComponent(typeof(LifecycleProbe)) as Behaviour).enabled = false; }

    public static void EnableLife() { (BenchScene.Find("Life").GetComponent(typeof(LifecycleProbe)) as Behaviour).enabled = true; }

    public static void DestroyLife() { BenchScene.Destroy("Life"); }

    public static void MakeGui() { Probed("Gui", typeof(GuiProbe)); }

    // A ball flying along +x through a trigger box (no gravity in the bench).
    public static void MakeTriggerPass()
    {
        GameObject gate = BenchScene.MakeBox("Gate", new Vector3(0.0f, 20.0f, 0.0f), 0);
        BenchHooks.SetTrigger(gate.GetComponent(typeof(BoxCollider)) as Collider, true);
        gate.AddComponentOfType(typeof(TriggerProbe));
        Ball(new Vector3(-2.0f, 20.0f, 0.0f), new Vector3(6.0f, 0.0f, 0.0f));
    }

    // A ball flying along +x into a wall.
    public static void MakeCollision()
    {
        GameObject wall = BenchScene.MakeBox("Wall", new Vector3(0.0f, 40.0f, 0.0f), 0);
        wall.AddComponentOfType(typeof(CollisionProbe));
        Ball(new Vector3(-2.0f, 40.0f, 0.0f), new Vector3(6.0f, 0.0f, 0.0f));
    }

    static void Ball(Vector3 position, Vector3 velocity)
    {
        GameObject ball = BenchScene.Make("Ball");
        ball.transform.Position = position;
        ball.AddComponentOfType(typeof(SphereCollider));
        Rigidbody body = ball.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        body.velocity = velocity;
    }

    public static void MakeTargets()
    {
        GameObject target = Probed("Target", typeof(CallProbe));
        Probed("Child", typeof(CallProbe)).transform.parent = target.transform;
    }

    public static void SendPing() { BenchScene.Find("Target").SendMessage("Ping"); }

    public static void SendPingWith() { BenchScene.Find("Target").SendMessage("PingWith", 7, 1); }

    public static void BroadcastPing() { BenchScene.Find("Target").BroadcastMessage("Ping", 1); }

    public static void BroadcastPingWith() { BenchScene.Find("Target").BroadcastMessage("PingWith", "seven", 1); }

    public static void InvokePing() { (BenchScene.Find("Target").GetComponent(typeof(CallProbe)) as MonoBehaviour).Invoke("Ping", 0.05f); }

    public static void MakeNextFrame() { Probed("Next", typeof(NextFrameProbe)); }

    public static void MakeSeconds() { Probed("Seconds", typeof(SecondsProbe)); }

    public static void MakeJoin() { Probed("Join", typeof(JoinProbe)); }

    public static void DestroyJoin() { BenchScene.Destroy("Join"); }

    public static void MakeWebWait(string url)
    {
        WebWaitProbe.url = url;
        Probed("Web", typeof(WebWaitProbe));
    }

    // Game seconds since the seconds probe started its wait.
    public static float SecondsSinceWaitStarted() { return Time.time - SecondsProbe.startedAt; }
}

// The touches of each frame as scripts read them: "<finger>:<phase>@x,y".
public class TouchPhaseProbe : MonoBehaviour
{
    void Update()
    {
        foreach (Touch touch in Input.AllTouches)
            Journal.Add(touch.FingerId + ":" + touch.Phase + "@" + BenchText.Of(touch.Position.x) + "," +
                        BenchText.Of(touch.Position.y));
    }

    public static void Make() { BenchScene.Make("Phases").AddComponentOfType(typeof(TouchPhaseProbe)); }
}

// The game's virtual buttons as ButtonInput reads them in each frame:
// "<button>:<down|up|held>..." for each button with a state.
public class ButtonProbe : MonoBehaviour
{
    public static bool resetInUpdate;

    void Update()
    {
        if (resetInUpdate)
        {
            resetInUpdate = false;
            ButtonInput.ResetAxes();
            Journal.Add("reset");
        }
        foreach (string button in new string[] { GameTexts.FireButton, GameTexts.FastButton, GameTexts.LockButton })
        {
            string state = (ButtonInput.ButtonDown(button) ? "down" : "") + (ButtonInput.ButtonUp(button) ? "up" : "") +
                           (ButtonInput.ButtonHeld(button) ? "held" : "");
            if (state.Length > 0)
                Journal.Add(button + ":" + state);
        }
    }

    public static void Make() { BenchScene.Make("Buttons").AddComponentOfType(typeof(ButtonProbe)); }

    public static void ResetInNextUpdate() { resetInUpdate = true; }
}
