using System;
using System.Threading;
using OrvexEngine;

// Level 0's camera, beside its listener: halves every sample the master group
// mixes (on the mixer thread) and counts the blocks; says once on the console
// that the filter runs (System.Console, no log entry).
public class AudioFilterProbe : MonoBehaviour
{
    int calls;
    bool told;

    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.5f;
        Interlocked.Increment(ref calls);
    }

    void Update()
    {
        if (!told && Thread.VolatileRead(ref calls) > 0)
        {
            told = true;
            Console.WriteLine("Audio filter: running");
        }
    }
}
