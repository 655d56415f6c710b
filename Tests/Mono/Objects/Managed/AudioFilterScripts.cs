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
            s_InLatch = true;
            while (s_Latched)
                Thread.SpinWait(64);
            s_InLatch = false;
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
    }

    public static void ThrowOnNextCall() { s_ThrowOnCall = s_Calls + 1; }
    public static void WriteConstant(float value) { s_Constant = value; }
    public static void Latch() { s_Latched = true; }
    public static void Unlatch() { s_Latched = false; }
    public static bool InLatch() { return s_InLatch; }
    public static bool LatchEnded() { return s_LatchEnded; }
    public static float[] LastInput() { return s_LastInput; }
    // "calls channels length onMain"
    public static string State()
    {
        return s_Calls + " " + s_Channels + " " + s_Length + " " + s_OnMainThread;
    }
}
