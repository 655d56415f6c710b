using System;
using System.Reflection;
using System.Threading;
using OrvexEngine;

// A script that feeds an AudioClip: the reader writes a ramp that goes on
// from call to call, and both callbacks record how they were called.
public static class AudioFeed
{
    public const float Step = 1.0f / 65536.0f;

    static int s_MainThread;
    static int s_Calls;
    static int s_Largest;
    static bool s_OnMainThread;
    static int s_ThrowOnCall = -1;
    static int s_Position = -1;
    static int s_Written;
    static float[] s_FirstArray;
    static bool s_SameArray = true;

    public static void Attach(AudioClip clip)
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
        BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
        typeof(AudioClip).GetField("m_PCMReaderCallback", flags).SetValue(clip, new AudioClip.PCMReaderCallback(Read));
        typeof(AudioClip).GetField("m_PCMSetPositionCallback", flags)
            .SetValue(clip, new AudioClip.PCMSetPositionCallback(SetPosition));
    }

    static void Read(float[] data)
    {
        ++s_Calls;
        if (Thread.CurrentThread.ManagedThreadId == s_MainThread)
            s_OnMainThread = true;
        if (s_FirstArray == null)
            s_FirstArray = data;
        else if (!ReferenceEquals(s_FirstArray, data))
            s_SameArray = false;
        s_Largest = Math.Max(s_Largest, data.Length);
        if (s_Calls == s_ThrowOnCall)
            throw new InvalidOperationException("the feed failed");
        for (int i = 0; i < data.Length; ++i)
        {
            ++s_Written;
            data[i] = s_Written * Step;
        }
    }

    static void SetPosition(int position)
    {
        s_Position = position;
    }

    public static void ThrowOnNextCall() { s_ThrowOnCall = s_Calls + 1; }
    public static void Collect() { GC.Collect(); GC.WaitForPendingFinalizers(); GC.Collect(); }
    // "calls largest onMain sameArray position written"
    public static string State()
    {
        return s_Calls + " " + s_Largest + " " + s_OnMainThread + " " + s_SameArray + " " + s_Position + " " + s_Written;
    }
}
