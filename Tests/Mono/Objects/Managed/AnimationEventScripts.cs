// Scripts for the tests of animation events: one receiver per parameter kind
// the events accept, signatures they refuse, a coroutine, a throwing method,
// and handlers that destroy or replace what is animating. Every call writes
// one journal entry.
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using OrvexEngine;

public enum EventStep { Idle, Walk, Run }

public static class EventHooks
{
    // "bound:<state>:<function>" while the managed event reaches its record,
    // else "unbound".
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string Record(AnimationEvent animationEvent);
    // Adds the animation's "beat" clip again under its own name, replacing
    // the state whose event is firing.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ReplaceBeat(MonoBehaviour behaviour);
    // The immediate-destruction guard's value.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int Guard();

    public static string KeptEvent() { return Record(EventReceiver.kept); }
}

public class EventReceiver : MonoBehaviour
{
    public static AnimationEvent kept;

    void NoArgument() { Journal.Add("none"); }
    void TakeFloat(float value) { Journal.Add("float:" + value.ToString("R", CultureInfo.InvariantCulture)); }
    void TakeInt(int value) { Journal.Add("int:" + value); }
    void TakeString(string value) { Journal.Add("string:" + value); }
    void TakeEnum(EventStep step) { Journal.Add("enum:" + step); }
    void TakeEvent(AnimationEvent animationEvent)
    {
        kept = animationEvent;
        Journal.Add("event:" + EventHooks.Record(animationEvent));
    }
    void TakeTexture(Texture texture)
    {
        Journal.Add("texture:" + (texture == null ? "null" : texture.GetInstanceID().ToString()));
    }
    void TakeBuilder(System.Text.StringBuilder builder) { Journal.Add("builder"); }
    void TakeTwo(string text, int value) { Journal.Add("two"); }
    IEnumerator Steps()
    {
        Journal.Add("step1");
        yield return null;
        Journal.Add("step2");
    }
    void Throw() { throw new System.InvalidOperationException("event threw"); }
    void DestroyNow()
    {
        Journal.Add("guard:" + EventHooks.Guard());
        TestHooks.DestroyGameObjectNow(this);
    }
    void DestroyLater() { Destroy(gameObject); }
    void Replace()
    {
        Journal.Add("replace");
        EventHooks.ReplaceBeat(this);
    }
}

public class SecondEventReceiver : MonoBehaviour
{
    void NoArgument() { Journal.Add("second"); }
    void Throw() { Journal.Add("second-after-throw"); }
}
