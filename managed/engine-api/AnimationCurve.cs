using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// A keyframed float curve. It owns its native curve from construction until
// it is collected.
[StructLayout(LayoutKind.Sequential)]
public sealed class AnimationCurve
{
    internal IntPtr m_Ptr;

    public AnimationCurve(params Keyframe[] keys) { Init(keys); }
    public AnimationCurve() { Init(null); }
    ~AnimationCurve() { Cleanup(); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Init(Keyframe[] keys);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Cleanup();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern float Evaluate(float time);

    // A copy of the keys; setting copies the array and sorts it by time.
    public Keyframe[] keys
    {
        get { return GetKeys(); }
        set { SetKeys(value); }
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void SetKeys(Keyframe[] keys);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern Keyframe[] GetKeys();

    // A key with zero slopes, then the new key and its neighbours smoothed;
    // the key's index, or -1 when a key with that time exists.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern int AddKey(float time, float value);
    // The key as given: its index, or -1 when a key with that time exists.
    public int AddKey(Keyframe key) { return AddKey_Internal(key); }
    private int AddKey_Internal(Keyframe key) { return INTERNAL_CALL_AddKey_Internal(this, ref key); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);

    // The key's new index, or -1 when its new time equals another key's (the
    // key is then removed).
    public int MoveKey(int index, Keyframe key) { return INTERNAL_CALL_MoveKey(this, index, ref key); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void RemoveKey(int index);

    public Keyframe this[int index]
    {
        get { return GetKey_Internal(index); }
    }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern Keyframe GetKey_Internal(int index);

    public extern int length
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SmoothTangents(int index, float weight);

    public extern WrapMode preWrapMode
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
    public extern WrapMode postWrapMode
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // A straight line from the start key to the end key.
    public static AnimationCurve Straight(float startTime, float startValue, float endTime, float endValue)
    {
        float slope = (endValue - startValue) / (endTime - startTime);
        Keyframe[] keys = new Keyframe[2];
        keys[0] = new Keyframe(startTime, startValue, 0.0F, slope);
        keys[1] = new Keyframe(endTime, endValue, slope, 0.0F);
        return new AnimationCurve(keys);
    }

    // An ease in and out between the two keys (both slopes zero).
    public static AnimationCurve Flat(float startTime, float startValue, float endTime, float endValue)
    {
        Keyframe[] keys = new Keyframe[2];
        keys[0] = new Keyframe(startTime, startValue, 0.0F, 0.0F);
        keys[1] = new Keyframe(endTime, endValue, 0.0F, 0.0F);
        return new AnimationCurve(keys);
    }
}
}
