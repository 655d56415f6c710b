using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// One state of an Animation component. The component owns the native state;
// once the state is gone its m_Ptr is 0, the object equals null and every
// member raises NullReferenceException.
[StructLayout(LayoutKind.Sequential)]
public sealed class AnimationState : NativeRecordReference
{
    // The internal calls, in the order the engine registers them.

    // Playback rate; negative plays backwards.
    public extern float speed
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The time as a fraction of the state's length at the moment of the set.
    public extern float normalizedTime
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // Seconds since the state started.
    public extern float time
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // The blend weight; setting it does not enable the state.
    public extern float weight
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public extern bool enabled
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
