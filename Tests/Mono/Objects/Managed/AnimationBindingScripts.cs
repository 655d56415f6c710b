// Scripts for the tests of the Animation and AnimationState bindings: each
// check drives an animation from C# and answers with a short text.
using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class AnimationChecks
{
    static Animation heldAnimation;
    static AnimationState heldState;

    static string F(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

    static string Try(Func<string> body)
    {
        try
        {
            return body();
        }
        catch (Exception e)
        {
            return e.GetType().Name + " '" + e.Message + "'";
        }
    }

    static string Describe(AnimationState state)
    {
        if (state == null)
            return "none";
        return (state.enabled ? "on" : "off") + ":" + F(state.weight);
    }

    // Every state in list order, then whether the animation plays.
    public static string States(Animation animation)
    {
        StringBuilder text = new StringBuilder();
        foreach (AnimationState state in animation)
            text.Append(Describe(state)).Append(' ');
        return text.Append(animation.isPlaying ? "playing" : "still").ToString();
    }

    public static string State(Animation animation, string name) { return Describe(animation[name]); }

    public static string Play(Animation animation, string name) { return animation.Play(name).ToString(); }
    public static string PlayMode(Animation animation, string name, int mode)
    {
        return animation.Play(name, mode).ToString();
    }
    public static void CrossFade(Animation animation, string name, float fadeLength)
    {
        animation.CrossFade(name, fadeLength, 0);
    }
    public static void Stop(Animation animation) { animation.Stop(); }
    public static void Sample(Animation animation) { animation.Sample(); }
    public static string Clip(Animation animation)
    {
        AnimationClip clip = animation.clip;
        return clip == null ? "none" : clip.GetInstanceID().ToString();
    }

    public static string AddWhole(Animation animation, AnimationClip clip, string name)
    {
        return Try(() => { animation.AddClip(clip, name); return "ok"; });
    }
    public static string AddRange(Animation animation, AnimationClip clip, string name, int first, int last)
    {
        return Try(() => { animation.AddClip(clip, name, first, last); return "ok"; });
    }

    // The indexer twice, == between the two, and a missing name.
    public static string SameState(Animation animation, string name)
    {
        AnimationState first = animation[name];
        AnimationState second = animation[name];
        return ReferenceEquals(first, second) + " " + (first == second) + " " + first.Equals(second) + " " +
               (animation["missing"] == null);
    }

    // Current before the first step (index -1), the last state the walk
    // gives (count - 1) against the indexer, and Current after the walk
    // (index count).
    public static string Indexes(Animation animation, string lastName)
    {
        IEnumerator walk = animation.GetEnumerator();
        string before = Try(() => Describe((AnimationState)walk.Current));
        AnimationState last = null;
        while (walk.MoveNext())
            last = (AnimationState)walk.Current;
        string after = Try(() => Describe((AnimationState)walk.Current));
        bool lastIsNamed = ReferenceEquals(last, animation[lastName]);
        return before + " | " + lastIsNamed + " | " + after;
    }

    public static string CountStates(Animation animation)
    {
        int count = 0;
        foreach (AnimationState state in animation)
            ++count;
        return count.ToString();
    }

    // Adds clip under name at the first step of a walk: the steps taken.
    public static string GrowWhileWalking(Animation animation, AnimationClip clip, string name)
    {
        int steps = 0;
        foreach (AnimationState state in animation)
        {
            if (steps == 0)
                animation.AddClip(clip, name);
            ++steps;
        }
        return steps.ToString();
    }

    public static void Set(Animation animation, string name, string field, float value)
    {
        AnimationState state = animation[name];
        switch (field)
        {
        case "time": state.time = value; break;
        case "normalizedTime": state.normalizedTime = value; break;
        case "weight": state.weight = value; break;
        case "speed": state.speed = value; break;
        case "enabled": state.enabled = value != 0; break;
        }
    }

    public static string Time(Animation animation, string name) { return F(animation[name].time); }

    public static void Hold(Animation animation, string name)
    {
        heldAnimation = animation;
        heldState = animation[name];
    }

    // The held state after its animation was destroyed: its comparisons with
    // null, then each binding.
    public static string HeldState(AnimationClip clip)
    {
        AnimationState state = heldState;
        AnimationState none = null;
        string[] outcomes = {
            (state == null) + " " + state.Equals(null) + " " + (state != null),
            Try(() => { state.speed = 1; return "ok"; }),
            Try(() => { state.normalizedTime = 0.5F; return "ok"; }),
            Try(() => { state.time = 1; return "ok"; }),
            Try(() => F(state.time)),
            Try(() => { state.weight = 1; return "ok"; }),
            Try(() => F(state.weight)),
            Try(() => { state.enabled = true; return "ok"; }),
            Try(() => state.enabled.ToString()),
            Try(() => F(none.weight)),
            Try(() => { heldAnimation.AddClip(clip, "late"); return "ok"; }),
            Try(() => heldAnimation.Play("slide").ToString()),
        };
        return string.Join(" | ", outcomes);
    }
}

// Receives the clip's "OnBeat" event and keeps the event object until the
// test drops it.
public class BeatKeeper : MonoBehaviour
{
    static AnimationEvent kept;
    static WeakReference keptReference;
    static int beats;

    void OnBeat(AnimationEvent animationEvent)
    {
        kept = animationEvent;
        keptReference = new WeakReference(animationEvent);
        ++beats;
        Journal.Add("beat:" + beats + ":" + (animationEvent != null));
    }

    // Drops the kept event and collects until it is gone (its finalizer run).
    public static string DropAndCollect()
    {
        if (kept == null)
            return "nothing kept";
        kept = null;
        for (int round = 0; round < 10 && keptReference.IsAlive; ++round)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
        GC.Collect();
        GC.WaitForPendingFinalizers();
        return keptReference.IsAlive ? "alive" : "collected";
    }
}

// The benchmark's loops: the indexer and a time set per call, and the same
// shape through two empty internal calls.
public static class AnimationLoops
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AnimationState EmptyGetState(Animation animation, string name);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void EmptySetTime(AnimationState state, float time);

    public static void IndexerTimeCalls(Animation animation, int count)
    {
        for (int i = 0; i < count; ++i)
            animation["slide"].time = 0.5F;
    }

    public static void EmptyCalls(Animation animation, int count)
    {
        for (int i = 0; i < count; ++i)
            EmptySetTime(EmptyGetState(animation, "slide"), 0.5F);
    }
}
