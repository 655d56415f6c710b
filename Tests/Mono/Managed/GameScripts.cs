// Scripts the scripting host's tests call into.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Threading;
using OrvexEngine;

namespace OrvexEngine
{
public class Shadowed {}
}

public static class RuntimeProbe
{
    static float big = 16777216f;
    static float stored;

    public static string DomainName() { return AppDomain.CurrentDomain.FriendlyName; }

    // Double intermediates give 1; single-precision ones give 0.
    public static float FloatIntermediate()
    {
        stored = (big + 1f) - big;
        return stored;
    }

    // Needs the class library's native helpers (the runtime configuration).
    public static string FormatFloat(float value) { return string.Format("{0:F2}", value); }

    public static bool ThrowOnOwnThread()
    {
        Thread thread = new Thread(() => { throw new InvalidOperationException("thrown on its own thread"); });
        thread.Start();
        thread.Join();
        return true;
    }
}

public class CallTarget
{
    public int value = 21;

    public int TakeInt(int v) { return v + 1; }
    public string TakeString(string s) { return "string " + s; }
    public string TakeObject(object o) { return "object " + o; }
    public string TakeVector(Vector3 v) { return "vector " + v.x; }
    public string TakeEngineObject(OrvexEngine.Object o) { return "engine object"; }
    public string TakeTwo(int a, int b) { return "two"; }
    public string NoArgs() { return "none"; }
    public int Twice() { return value * 2; }
    public int ThrowingGetter() { throw new InvalidOperationException("getter threw"); }
    public static string StaticTakeInt(int v) { return "static " + v; }
    public static string StaticNoArgs() { return "static none"; }
}

public class DerivedTarget : CallTarget {}

public class ExplicitEnumerator : IEnumerator
{
    object IEnumerator.Current { get { return 7; } }
    public bool MoveNext() { return false; }
    public void Reset() {}
}

public class AttributeHolder
{
    public List<int> numbers = new List<int>();
    public int[] plain;

    [ImageEffectOpaque]
    public void Marked() {}
    public void Unmarked() {}
}

public class ConstructorBase
{
    public static int BaseRuns;
    public ConstructorBase() { ++BaseRuns; }
}

public class ConstructorProbe : ConstructorBase
{
    public int set;
    public ConstructorProbe() { set = 5; }
}

public class OnlyArgumentConstructor : ConstructorBase
{
    public int set;
    public OnlyArgumentConstructor(int value) { set = value; }
}

public static class Thrower
{
    public static void Throw()
    {
        throw new InvalidOperationException("thrown by a script"); // THROW-LINE
    }

    public static void BreakExtractor() { throw new InvalidOperationException(StackTraceUtility.BreakExtractor); }
}

public static class HeldAssets
{
    // Only keeps the asset referenced; never read.
#pragma warning disable 0414
    static OrvexEngine.Object held;
#pragma warning restore 0414

    public static void Hold(OrvexEngine.Object asset) { held = asset; }
    public static void Release() { held = null; }
}

public static class RaiseProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int RaiseFromNative(string text);

    public static string CallAndCatch(string text)
    {
        try
        {
            int result = RaiseFromNative(text);
            return "returned " + result;
        }
        catch (OrvexException e)
        {
            return e.Message;
        }
    }
}

// Calls the internal call "NativeCallProbe::Call" (which a test registers)
// from a script: on the calling thread, on a managed thread of its own, and
// from finalizers on the runtime's finalizer thread.
public static class NativeCallProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void Call();

    class Finalized
    {
        ~Finalized() { Call(); }
    }

    public static void OnThisThread() { Call(); }

    public static void OnAThreadOfItsOwn()
    {
        Thread thread = new Thread(Call);
        thread.Start();
        thread.Join();
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void Drop(int count)
    {
        for (int index = 0; index < count; ++index)
            new Finalized();
    }

    // Many objects, so that a stale copy of one on a stack keeps no more than
    // that one from its finalizer.
    public static void FromFinalizers()
    {
        Drop(64);
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}

// The receiver of the animation-event benchmark: one float argument.
public class AnimationEventTarget : MonoBehaviour
{
    public float sum;
    void OnBeat(float value) { sum += value; }
}

// Script classes whose method caches the tests check.
public class StartCoroutineScript : MonoBehaviour
{
    IEnumerator Start() { yield return null; }
}

public class UpdateCoroutineScript : MonoBehaviour
{
    IEnumerator Update() { yield return null; }
    void LateUpdate() {}
}

public class ColliderCollisionScript : MonoBehaviour
{
    void OnCollisionEnter(Collider other) {}
    void OnCollisionExit(Collision collision) {}
}

public class ObjectParameterScript : MonoBehaviour
{
    void OnCollisionStay(object data) {}
    void OnJointBreak(object data) {}
    void OnApplicationPause(object data) {}
    void OnLevelWasLoaded(object data) {}
    void OnBecameVisible(object data) {}
}

public class TypedMessageScript : MonoBehaviour
{
    void OnApplicationPause(bool paused) {}
    void OnLevelWasLoaded(int level) {}
    void OnJointBreak(int force) {}
    void OnApplicationQuit() {}
    void OnApplicationFocus(bool focus, int extra) {}
}

public class NetViewOneScript : MonoBehaviour
{
    void OnSerializeNetworkView(BitStream stream) {}
}

public class NetViewTwoScript : MonoBehaviour
{
    void OnSerializeNetworkView(BitStream stream, int extra) {}
    void OnNetworkInstantiate(NetworkMessageInfo info) {}
}

public class BaseUpdateScript : MonoBehaviour
{
    void Update() {}
    void Awake() {}
}

public class HidingUpdateScript : BaseUpdateScript
{
    void Update(int frames) {}
}

public abstract class AbstractScript : MonoBehaviour {}
public class PlainClassScript {}
public class DataObjectScript : ScriptableObject
{
    void OnEnable() {}
}

// One-argument invocation: each method reports what it received.
public class InvokeProbe : MonoBehaviour
{
    public static bool twoCalled;

    string TakeInt(int value) { return "int " + value; }
    string TakeFloat(float value) { return "float " + value.ToString("R", System.Globalization.CultureInfo.InvariantCulture); }
    string TakeDouble(double value) { return "double " + value.ToString("R", System.Globalization.CultureInfo.InvariantCulture); }
    string TakeObject(object value) { return "object " + value; }
    string TakeTwo(int a, int b) { twoCalled = true; return "two"; }
    public static bool WasTwoCalled() { return twoCalled; }
    string NoArgs() { return "none"; }
}

// The Update pass benchmark's behaviour: the smallest Update that does work.
public class UpdateCounter : MonoBehaviour
{
    int count;

    void Update() { count++; }
}

// The same Update, for the benchmark's baseline: the runtime's own entry with
// the method inlined into it.
public class InlinedUpdateCounter : MonoBehaviour
{
    int count;

    void Update() { count++; }
}

// Methods the inlining filter's throw check reads as the compiler writes
// them: those that cannot throw, and one of each thing that can.
public class ThrowShapes
{
    static int shared;
    int count;
    float scale;
    int[] values;
    ThrowShapes other;

    public ThrowShapes(int[] values, ThrowShapes other)
    {
        this.values = values;
        this.other = other;
    }

    int Count { get { return count; } }
    void Step() { count++; }
    void Scale(float factor)
    {
        if (count > 3)
            scale = scale * factor;
        else
            count = 0;
    }

    int OtherCount() { return other.count; }
    int First() { return values[0]; }
    int Divide(int parts) { return count / parts; }
    void CountShared() { shared++; }
    void StepTwice() { Step(); Step(); }
    [MethodImpl(MethodImplOptions.Synchronized)] void StepLocked() { count++; }
    static int Twice(int value) { return value * 2; }
}

public struct ThrowShapeStep
{
    int count;

    public ThrowShapeStep(int start) { count = start; }
    void Step() { count++; }
}

public struct ThrowShapeStepWithStaticConstructor
{
    public static int made;
    int count;

    static ThrowShapeStepWithStaticConstructor() { made = 1; }
    void Step() { count++; }
}

// The message benchmark's behaviour with a parameter: a message whose int
// reaches the script boxed as the engine's NetworkDisconnection.
public class DisconnectionCounter : MonoBehaviour
{
    int count;

    void OnDisconnectedFromServer(NetworkDisconnection reason) { count++; }
}

// A native record's wrapper for the call benchmark: its one field holds the
// record's address.
public class PointerRecord
{
    internal IntPtr m_Ptr = IntPtr.Zero;
}

// The coroutine benchmark's behaviour: a coroutine that yields null for ever.
public class NullYielder : MonoBehaviour
{
    public IEnumerator Forever()
    {
        while (true)
            yield return null;
    }
}

// Every kind of field the script-field walk stores, for the reader's fuzzing.
public enum FuzzByteEnum : byte { A, B }
public enum FuzzIntEnum { A, B }
public enum FuzzLongEnum : long { A, B }

[Serializable]
public class FuzzNested
{
    public int number;
    public string text;
    public FuzzNested self;
    public FuzzNestedMore more;
    public List<FuzzNested> children;
}

[Serializable]
public class FuzzNestedMore : FuzzNested
{
    public float[] values;
}

public class FieldKindsScript : MonoBehaviour
{
    public bool flag;
    public byte small;
    public int number;
    public float ratio;
    public double precise;
    public string text;
    public Vector2 v2;
    public Vector3 v3;
    public Vector4 v4;
    public Rect rect;
    public Quaternion rotation;
    public Matrix4x4 matrix;
    public Bounds bounds;
    public Color color;
    public Color32 color32;
    public LayerMask mask;
    public FuzzByteEnum byteEnum;
    public FuzzIntEnum intEnum;
    public FuzzLongEnum longEnum;
    public FuzzNested nested;
    public TextAsset asset;
    public FieldKindsScript other;
    public GUIStyle style;
    public AnimationCurve curve;
    public int[] ints;
    public float[] floats;
    public byte[] bytes;
    public bool[] bools;
    public string[] strings;
    public Vector2[] v2s;
    public Vector3[] v3s;
    public Vector4[] v4s;
    public Quaternion[] rotations;
    public Matrix4x4[] matrices;
    public Color[] colors;
    public Color32[] colors32;
    public Rect[] rects;
    public LayerMask[] masks;
    public FuzzByteEnum[] byteEnums;
    public FuzzIntEnum[] intEnums;
    public FuzzLongEnum[] longEnums;
    public TextAsset[] assets;
    public FieldKindsScript[] behaviours;
    public FuzzNested[] nestedArray;
    public List<int> intList;
    public List<string> stringList;
    public List<FuzzNested> nestedList;
    public List<TextAsset> assetList;
    public Bounds[] notStored;
}
