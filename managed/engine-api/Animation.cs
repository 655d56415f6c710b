using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// Plays the clips listed on its game object: one state per clip, reached by
// name or walked in list order. Playing a name that has no state only logs.
public sealed class Animation : Behaviour, IEnumerable
{
    // The internal calls, in the order the engine registers them.

    // The default clip; null when there is none.
    public extern AnimationClip clip
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Every state stopped (disabled, rewound) and the queued plays dropped.
    public void Stop() { INTERNAL_CALL_Stop(this); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Stop(Animation self);

    // Poses the animated objects from the enabled states at their current
    // times, without advancing them.
    public void Sample() { INTERNAL_CALL_Sample(this); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Sample(Animation self);

    // True while any state is enabled.
    public extern bool isPlaying
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Mode 1 queues the state after the current one; any other mode starts it
    // at once, stopping the others of its layer (mode 4: of every layer).
    // Always true.
    public bool Play(string animation) { return Play(animation, 0); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool Play(string animation, int mode);

    // Fades the state in over fadeLength seconds and the others of its layer
    // out.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void CrossFade(string animation, float fadeLength, int mode);

    // The whole clip under newName (a copy unless the name is the clip's own).
    public void AddClip(AnimationClip clip, string newName) { AddClip(clip, newName, -2147483648, 2147483647); }
    // A copy of the frames firstFrame .. lastFrame, without a loop frame.
    public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
    {
        AddClip(clip, newName, firstFrame, lastFrame, false);
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame, bool addLoopFrame);

    // The state of that name, null when none; the same object on every call.
    public AnimationState this[string name]
    {
        get { return GetState(name); }
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern AnimationState GetState(string name);

    // Raises OrvexException outside 0 .. count - 1.
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal extern AnimationState GetStateAtIndex(int index);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal extern int GetStateCount();

    // The states in list order; the count is read again at every step.
    public IEnumerator GetEnumerator() { return new AnimationStateEnumerator(this); }
}
}
