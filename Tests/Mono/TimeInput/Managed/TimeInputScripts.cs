// Scripts for the tests of the Time, Random and Input bindings: each check
// calls the engine from C# and answers with text the test compares.
using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

public static class Checks
{
    delegate string Call();

    // "ok:<value>" or the exception's class and message.
    static string Outcome(Call call)
    {
        try
        {
            return "ok:" + call();
        }
        catch (Exception e)
        {
            return e.GetType().Name + "(" + e.Message + ")";
        }
    }

    // A float as the hex digits of its bits.
    static string F(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString("x8"); }

    public static void SetTimeScale(float scale) { Time.timeScale = scale; }

    public static string Clock()
    {
        return F(Time.time) + " " + F(Time.deltaTime) + " " + F(Time.smoothDeltaTime) + " " + F(Time.fixedDeltaTime) +
               " " + F(Time.timeSinceLevelLoad) + " " + F(Time.realtimeSinceStartup);
    }

    public static float Value() { return OrvexEngine.Random.value; }
    public static float FloatRange(float min, float max) { return OrvexEngine.Random.Range(min, max); }
    public static int IntRange(int min, int max) { return OrvexEngine.Random.Range(min, max); }
    public static string OnUnitSphere()
    {
        Vector3 v = OrvexEngine.Random.onUnitSphere;
        return F(v.x) + " " + F(v.y) + " " + F(v.z);
    }

    public static string Touches()
    {
        StringBuilder text = new StringBuilder();
        text.Append(Input.touchCount);
        foreach (Touch touch in Input.AllTouches)
            text.Append(" ").Append(touch.FingerId).Append(":").Append(touch.Phase).Append("@").Append(F(touch.Position.x))
                .Append(",").Append(F(touch.Position.y));
        return text.ToString();
    }
    // The touches' count, and whether two reads of the touches in a row give
    // one array.
    public static string TouchArrays()
    {
        Touch[] first = Input.AllTouches;
        Touch[] second = Input.AllTouches;
        return first.Length + (object.ReferenceEquals(first, second) ? " shared" : " fresh");
    }
    public static string TouchAt(int index)
    {
        return Outcome(() => { Touch touch = Input.GetTouch(index); return touch.FingerId + ":" + touch.Phase; });
    }
    // The whole record as the binding returned it, field by field.
    public static string RawTouch(int index)
    {
        Touch touch = Input.GetTouch(index);
        StringBuilder text = new StringBuilder();
        foreach (string name in new[] {"fingerNumber", "position", "pointDelta", "deltaTime", "taps", "phase"})
        {
            object value = typeof(Touch).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(touch);
            if (value is Vector2)
                value = F(((Vector2)value).x) + "," + F(((Vector2)value).y);
            else if (value is float)
                value = F((float)value);
            else if (value is TouchPhase)
                value = (int)(TouchPhase)value;
            text.Append(text.Length == 0 ? "" : " ").Append(value);
        }
        return text.ToString();
    }

    public static string KeyDown(int key) { return Outcome(() => Input.GetKeyDown((KeyCode)key).ToString()); }
    public static string MouseButtons(int button)
    {
        return Input.GetMouseButton(button) + " " + Input.GetMouseButtonDown(button) + " " + Input.GetMouseButtonUp(button);
    }
    public static string Buttons(string name)
    {
        return Input.GetButton(name) + " " + Input.GetButtonDown(name) + " " + Input.GetButtonUp(name);
    }
    public static string MousePosition()
    {
        Vector3 p = Input.mousePosition;
        return F(p.x) + " " + F(p.y) + " " + F(p.z);
    }
    public static void ResetAxes() { Input.ResetInputAxes(); }
    public static string Composition() { return Input.compositionString; }
    public static void SetCompositionCursor(float x, float y)
    {
        Vector2 position;
        position.x = x;
        position.y = y;
        Input.compositionCursorPos = position;
    }

    static NativeRecordReference Reference(long address)
    {
        NativeRecordReference reference = new NativeRecordReference();
        typeof(NativeRecordReference).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(reference, new IntPtr(address));
        return reference;
    }

    // Equality and hashing of native record references.
    public static string References()
    {
        NativeRecordReference none = Reference(0);
        NativeRecordReference first = Reference(0x1234);
        NativeRecordReference twin = Reference(0x1234);
        NativeRecordReference other = Reference(0x5678);
        NativeRecordReference wide = Reference(0x700000001234);
        NativeRecordReference nothing = null;
        return (none == null) + " " + (null == none) + " " + none.Equals(null) + " " + (first == twin) + " " +
               first.Equals(twin) + " " + (first != twin) + " " + (first == other) + " " + (first == null) + " " +
               none.Equals("text") + " " + first.Equals("text") + " " + (nothing == null) + " " +
               first.GetHashCode().ToString("x") + " " + wide.GetHashCode().ToString("x");
    }

    public static string Rules()
    {
        return new ResultTypeRuleAttribute(DayOfWeek.Friday).ToString() + " " +
               new ResultTypeRuleAttribute("FirstArgument").ToString();
    }
}

// Call loops for the benchmark; Empty is an internal call the benchmark
// registers itself.
public static class CallLoops
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    public static extern void Empty();

    public static float EmptyCalls(int count)
    {
        for (int i = 0; i < count; ++i)
            Empty();
        return 0.0f;
    }
    public static float DeltaTimeCalls(int count)
    {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
            sum += Time.deltaTime;
        return sum;
    }
    public static float ValueCalls(int count)
    {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
            sum += OrvexEngine.Random.value;
        return sum;
    }
    public static float GetTouchCalls(int count)
    {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
            sum += Input.GetTouch(0).Position.x;
        return sum;
    }
}
