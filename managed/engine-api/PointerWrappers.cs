using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Managed faces of native records that are not engine objects; each holds
// the record's address.
[StructLayout(LayoutKind.Sequential)]
public sealed class Coroutine : CoroutineWaitBase
{
    internal IntPtr m_Ptr;
    private Coroutine() {}
    ~Coroutine() { ReleaseCoroutine(); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void ReleaseCoroutine();
}

[StructLayout(LayoutKind.Sequential)]
public sealed class AnimationCurve { internal IntPtr m_Ptr; }

[StructLayout(LayoutKind.Sequential)]
public sealed class AnimationEvent
{
    internal IntPtr m_Source;
    internal IntPtr m_Ptr;
}

[StructLayout(LayoutKind.Sequential)]
public class AsyncOperation : CoroutineWaitBase { internal IntPtr m_Ptr; }
public sealed class AssetBundleCreateRequest : AsyncOperation {}
public sealed class AssetBundleRequest : AsyncOperation {}

[StructLayout(LayoutKind.Sequential)]
public sealed class IDList { private IntPtr m_Ptr; }

public struct CacheIndex {}

[Serializable]
[StructLayout(LayoutKind.Sequential)]
public sealed class GUIStyle { internal IntPtr m_Ptr; }

// What a coroutine may yield to wait.
public class CoroutineWaitBase {}
public sealed class WaitForSeconds : CoroutineWaitBase
{
    internal float m_Seconds;
    public WaitForSeconds(float seconds) { m_Seconds = seconds; }
}
public sealed class WaitForFixedUpdate : CoroutineWaitBase { public WaitForFixedUpdate() {} }
public sealed class WaitForEndOfFrame : CoroutineWaitBase { public WaitForEndOfFrame() {} }
}
