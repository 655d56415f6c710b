using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The engine's AudioClip: sound data, loaded or made by a script. A clip fed
// by a script reads its samples through the reader and hears of position
// changes through the position setter, both called by the engine on the
// audio mixer thread.
public sealed class AudioClip : Object
{
    // Fills data with the next samples, interleaved by channel.
    public delegate void PCMReaderCallback(float[] data);
    // Told the new position, in sample frames.
    public delegate void PCMSetPositionCallback(int position);

    // Callbacks are combined into and removed from these by the class
    // library's delegate operations.
    private event PCMReaderCallback m_PCMReaderCallback = null;
    private event PCMSetPositionCallback m_PCMSetPositionCallback = null;

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern AudioClip Construct_Internal();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Init_Internal(string name, int lengthSamples, int channels, int frequency, bool _3D,
                                      bool stream);

    // In seconds; 0 without a sound.
    public extern float length
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // In sample frames; 0 without a sound.
    public extern int samples
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public extern int channels
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public extern int frequency
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Whether the clip has its sound, made now when it is still pending.
    public extern bool isReadyToPlay
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // Samples interleaved by channel, whole frames only, from the frame
    // offset on.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SetData(float[] data, int offsetSamples);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void GetData(float[] data, int offsetSamples);

    public static AudioClip CreateClip(string name, int lengthSamples, int channels, int frequency, bool _3D,
                                       bool stream)
    {
        return CreateClip(name, lengthSamples, channels, frequency, _3D, stream, null, null);
    }

    public static AudioClip CreateClip(string name, int lengthSamples, int channels, int frequency, bool _3D,
                                       bool stream, PCMReaderCallback pcmreadercallback)
    {
        return CreateClip(name, lengthSamples, channels, frequency, _3D, stream, pcmreadercallback, null);
    }

    // A clip of the length, channels and frequency; a streamed one asks the
    // reader for its samples as it plays.
    public static AudioClip CreateClip(string name, int lengthSamples, int channels, int frequency, bool _3D,
                                       bool stream, PCMReaderCallback pcmreadercallback,
                                       PCMSetPositionCallback pcmsetpositioncallback)
    {
        AudioClip clip = Construct_Internal();
        if (pcmreadercallback != null)
            clip.m_PCMReaderCallback += pcmreadercallback;
        if (pcmsetpositioncallback != null)
            clip.m_PCMSetPositionCallback += pcmsetpositioncallback;
        clip.Init_Internal(name, lengthSamples, channels, frequency, _3D, stream);
        return clip;
    }

    // Called by the engine on the mixer thread; nothing without a reader.
    private void InvokePCMReaderCallback_Internal(float[] data)
    {
        if (m_PCMReaderCallback != null)
            m_PCMReaderCallback(data);
    }

    private void InvokePCMSetPositionCallback_Internal(int position)
    {
        if (m_PCMSetPositionCallback != null)
            m_PCMSetPositionCallback(position);
    }
}
}
