// Scripts compiled against the engine assembly, for its tests.
using System;
using System.Diagnostics;
using OrvexEngine;

// Wrapper identity as scripts see it.
public static class Identity
{
    public static bool EqualsNull(OrvexEngine.Object o) { return o == null; }
    public static bool NullEquals(OrvexEngine.Object o) { return null == o; }
    public static bool DiffersFromNull(OrvexEngine.Object o) { return o != null; }
    public static bool Truth(OrvexEngine.Object o) { return o ? true : false; }
    public static bool Same(OrvexEngine.Object a, OrvexEngine.Object b) { return a == b && a.Equals(b); }
    public static bool EqualsString(OrvexEngine.Object o) { return o.Equals("text"); }
    public static bool EqualsBoxedNumber(OrvexEngine.Object o) { return o.Equals((object)o.GetInstanceID()); }
    public static int Hash(OrvexEngine.Object o) { return o.GetHashCode(); }

    // ToString is an internal call: through null the call must fail before
    // any native code runs.
    public static string ToStringThroughNull()
    {
        OrvexEngine.Object o = null;
        try
        {
            return o.ToString();
        }
        catch (NullReferenceException)
        {
            return "NullReferenceException";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }
}

public class InvokeTarget
{
    public string last = "";
    string Greet() { last = "none"; return last; }
    string Greet(object argument) { last = "one " + argument; return last; }
    static string Shout() { return "static none"; }
    static string Shout(object argument) { return "static one " + argument; }
}

[ComponentDependency(typeof(Camera))]
public class NeedsCamera : MonoBehaviour {}

[ComponentDependency(typeof(Transform))]
public class NeedsTransform : MonoBehaviour {}

[ComponentDependency(typeof(Camera), null, typeof(TextAsset))]
public class NeedsMore : NeedsTransform {}

[EditModeMarkerAttribute]
public class MarkedBehaviour : MonoBehaviour {}
public class BelowMarked : MarkedBehaviour {}
public class Unmarked : MonoBehaviour {}

public static class SmallTypes
{
    public static float WaitSeconds()
    {
        WaitForSeconds wait = new WaitForSeconds(0.5f);
        return (float)typeof(WaitForSeconds)
            .GetField("m_Seconds", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic)
            .GetValue(wait);
    }

    public static int HResult() { return new OrvexException("x").HResult; }
}

public static class Traces
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
    static void Innermost() { throw new InvalidOperationException("innermost"); }

    static void Middle()
    {
        try { Innermost(); }
        catch (Exception e) { throw new ArgumentException("middle", e); }
    }

    public static Exception Nested()
    {
        try
        {
            try { Middle(); }
            catch (Exception e) { throw new ApplicationException("outer", e); }
        }
        catch (Exception e) { return e; }
        return null;
    }

    public static Exception WhiteSpaceMessage()
    {
        try { throw new InvalidOperationException("   "); }
        catch (Exception e) { return e; }
    }

    public static StackTrace HereWithoutParameters() { return new StackTrace(0, true); }

    public static void Throws() { throw new InvalidOperationException("thrown by a script"); } // THROW-LINE
}

// A type in the global namespace with a method taking parameters.
public static class GlobalTraces
{
    public static StackTrace Here(int a, string b) { return new StackTrace(0, true); }
}

// Calls through a binding that converts `this`, and an empty managed method.
public static class CallLoops
{
    public static int ThroughBinding(OrvexEngine.Object o, int count)
    {
        OrvexEngine.Object other = o;
        int equal = 0;
        for (int i = 0; i < count; i++)
            equal += o == other ? 1 : 0;
        return equal;
    }

    // Not inlined, so each iteration is a real call.
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
    static int Empty(OrvexEngine.Object a, OrvexEngine.Object b) { return 1; }

    public static int ThroughManaged(OrvexEngine.Object o, int count)
    {
        int equal = 0;
        for (int i = 0; i < count; i++)
            equal += Empty(o, o);
        return equal;
    }
}

// Internal calls whose native functions the tests register.
public static class BindingProbe
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern int Which();
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern int TakeBool(bool value);
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern int TakeString(string value);

    public static int CallWhich() { return Which(); }
    public static int BoolTrue() { return TakeBool(true); }
    public static int BoolFalse() { return TakeBool(false); }
    public static int StringNull() { return TakeString(null); }
    public static int StringEmpty() { return TakeString(""); }
    public static int StringText() { return TakeString("text"); }
}

// The maths benchmark's managed loops; each returns what it computed so that
// nothing is left out.
public static class MathLoops
{
    // Three Vector3 operations a round: a sum, a scaling and a dot product.
    public static float Vector3Operations(int count)
    {
        Vector3 a = new Vector3(0.25F, -1.5F, 2F);
        Vector3 b = new Vector3(0.5F, 0.125F, -0.75F);
        float sum = 0F;
        for (int i = 0; i < count; ++i)
        {
            a = (a + b) * 0.5F;
            sum += Vector3.Dot(a, b);
        }
        return sum + a.x;
    }

    public static float QuaternionProducts(int count)
    {
        Quaternion q = new Quaternion(0F, 0F, 0F, 1F);
        Quaternion step = new Quaternion(0.0087265F, 0.0043633F, 0F, 0.9999524F);
        for (int i = 0; i < count; ++i)
            q = q * step;
        return q.x + q.y + q.z + q.w;
    }
}
