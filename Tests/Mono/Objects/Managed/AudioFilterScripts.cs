using System;
using System.Threading;
using OrvexEngine;

// A script audio filter: halves every sample (or writes a constant), and
// records how the mixer called it. A latch can hold a call until the test
// lets it go.
public class HalvingAudioFilter : MonoBehaviour
{
    static int s_MainThread;
    static int s_Calls;
    static int s_Channels;
    static int s_Length;
    static bool s_OnMainThread;
    static int s_ThrowOnCall = -1;
    static float[] s_LastInput;
    static float s_Constant = float.NaN;
    static volatile bool s_Latched;
    static volatile bool s_InLatch;
    static volatile bool s_LatchEnded;
    static HalvingAudioFilter s_LatchedInstance;
    static int s_InstanceIDAtLatchEnd;

    void OnAudioFilterRead(float[] data, int channels)
    {
        ++s_Calls;
        s_Channels = channels;
        s_Length = data.Length;
        if (Thread.CurrentThread.ManagedThreadId == s_MainThread)
            s_OnMainThread = true;
        s_LastInput = (float[])data.Clone();
        if (s_Latched)
        {
            // Allocates nothing while it waits.
            s_LatchedInstance = this;
            s_InLatch = true;
            while (s_Latched)
                Thread.SpinWait(64);
            s_InLatch = false;
            // Still bound here: the instance is released only after the call.
            s_InstanceIDAtLatchEnd = GetInstanceID();
            s_LatchEnded = true;
        }
        if (s_Calls == s_ThrowOnCall)
            throw new InvalidOperationException("the filter failed");
        for (int i = 0; i < data.Length; ++i)
            data[i] = float.IsNaN(s_Constant) ? data[i] * 0.5f : s_Constant;
    }

    public static void Reset()
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
        s_Calls = 0;
        s_Channels = 0;
        s_Length = 0;
        s_OnMainThread = false;
        s_ThrowOnCall = -1;
        s_LastInput = null;
        s_Constant = float.NaN;
        s_Latched = false;
        s_InLatch = false;
        s_LatchEnded = false;
        s_LatchedInstance = null;
        s_InstanceIDAtLatchEnd = 0;
    }

    public static void ThrowOnNextCall() { s_ThrowOnCall = s_Calls + 1; }
    public static void WriteConstant(float value) { s_Constant = value; }
    public static void Latch() { s_Latched = true; }
    public static void Unlatch() { s_Latched = false; }
    public static bool InLatch() { return s_InLatch; }
    public static bool LatchEnded() { return s_LatchEnded; }
    // The latched call's instance ID when its latch opened, and now (0 once
    // the instance was released).
    public static int InstanceIDAtLatchEnd() { return s_InstanceIDAtLatchEnd; }
    public static int LatchedInstanceID() { return (object)s_LatchedInstance != null ? s_LatchedInstance.GetInstanceID() : -1; }
    public static float[] LastInput() { return s_LastInput; }
    // "calls channels length onMain"
    public static string State()
    {
        return s_Calls + " " + s_Channels + " " + s_Length + " " + s_OnMainThread;
    }
}

// A second filter script, for a script change: quarters every sample and
// counts its calls.
public class QuarteringAudioFilter : MonoBehaviour
{
    static int s_Calls;

    void OnAudioFilterRead(float[] data, int channels)
    {
        ++s_Calls;
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.25f;
    }

    public static int Calls() { return s_Calls; }
}

// A filter that does nothing: what a block costs beside the script's own work.
public class EmptyAudioFilter : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
    }
}
