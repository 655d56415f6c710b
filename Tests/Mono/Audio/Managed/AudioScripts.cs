// Scripts for the tests of the audio bindings: each check calls the engine
// from C# and hands back what it got, or text the test compares.
using System;
using System.Reflection;
using System.Text;
using System.Threading;
using OrvexEngine;

public static class AudioChecks
{
    delegate void Call();

    static string Outcome(Call call)
    {
        try
        {
            call();
            return "ok";
        }
        catch (Exception e)
        {
            if (e is TargetInvocationException && e.InnerException != null)
                e = e.InnerException;
            return e.GetType().Name + "(" + e.Message + ")";
        }
    }

    static string Join(float[] values)
    {
        StringBuilder text = new StringBuilder();
        foreach (float value in values)
            text.Append(text.Length > 0 ? " " : "").Append(value);
        return text.ToString();
    }

    // A mono or stereo clip of the frames, filled with samples from
    // SetData: sample i is first + i * step.
    public static AudioClip MakeClip(int frames, int channels, bool positional, float first, float step)
    {
        AudioClip clip = AudioClip.CreateClip("made", frames, channels, 44100, positional, false);
        float[] data = new float[frames * channels];
        for (int i = 0; i < data.Length; ++i)
            data[i] = first + i * step;
        clip.SetData(data, 0);
        return clip;
    }

    public static float[] GetData(AudioClip clip, int count, int offset)
    {
        float[] data = new float[count];
        clip.GetData(data, offset);
        return data;
    }

    // 7 floats on a stereo clip of 4 frames: whole frames only.
    public static string SetDataWritesWholeFrames()
    {
        AudioClip clip = AudioClip.CreateClip("frames", 4, 2, 44100, false, false);
        clip.SetData(new float[] {1, 2, 3, 4, 5, 6, 7}, 0);
        return Join(GetData(clip, 8, 0));
    }

    // "<length> <samples> <channels> <frequency> <ready>"
    public static string Describe(AudioClip clip)
    {
        return clip.length + " " + clip.samples + " " + clip.channels + " " + clip.frequency + " " +
               clip.isReadyToPlay;
    }

    // A clip made and not initialised: what SetData and GetData do, and the
    // array GetData was given afterwards.
    public static string UninitialisedClip()
    {
        MethodInfo construct =
            typeof(AudioClip).GetMethod("Construct_Internal", BindingFlags.NonPublic | BindingFlags.Static);
        AudioClip clip = (AudioClip)construct.Invoke(null, null);
        float[] data = new float[] {7, 7, 7, 7};
        string set = Outcome(() => clip.SetData(data, 0));
        string get = Outcome(() => clip.GetData(data, 0));
        return set + " " + get + " " + Join(data) + " " + clip.channels;
    }

    // A null array copies nothing and raises nothing.
    public static string NullArrays(AudioClip clip)
    {
        return Outcome(() => clip.SetData(null, 0)) + " " + Outcome(() => clip.GetData(null, 0));
    }

    // The fed clip: a reader that writes a ramp on and journals its thread,
    // a position setter that journals the position.
    public static int s_MainThread;
    public static int s_Reads;
    public static int s_ReadsOnMain;
    public static int s_Written;
    public static int s_Position = -1;

    static void Read(float[] data)
    {
        ++s_Reads;
        if (Thread.CurrentThread.ManagedThreadId == s_MainThread)
            ++s_ReadsOnMain;
        for (int i = 0; i < data.Length; ++i)
            data[i] = (++s_Written) * (1.0F / 65536.0F);
    }

    static void SetPosition(int position) { s_Position = position; }

    public static AudioClip MakeFedClip(bool withCallbacks)
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
        if (!withCallbacks)
            return AudioClip.CreateClip("silent", 44100 * 10, 1, 44100, false, true);
        return AudioClip.CreateClip("fed", 44100 * 10, 1, 44100, false, true, Read, SetPosition);
    }

    public static string FedState() { return s_Reads + " " + s_ReadsOnMain + " " + s_Position; }

    // The engine's reader entry on a clip without a reader.
    public static string CallReaderWithoutOne(AudioClip clip)
    {
        MethodInfo reader = typeof(AudioClip).GetMethod("InvokePCMReaderCallback_Internal",
                                                        BindingFlags.NonPublic | BindingFlags.Instance);
        return Outcome(() => reader.Invoke(clip, new object[] {new float[16]}));
    }

    // Adding and removing callbacks by the delegate operations.
    public static string AddAndRemoveCallbacks()
    {
        AudioClip.PCMReaderCallback reader = Read;
        AudioClip clip = AudioClip.CreateClip("callbacks", 16, 1, 44100, false, true, reader);
        FieldInfo field = typeof(AudioClip).GetField("m_PCMReaderCallback", BindingFlags.NonPublic | BindingFlags.Instance);
        EventInfo readerEvent =
            typeof(AudioClip).GetEvent("m_PCMReaderCallback", BindingFlags.NonPublic | BindingFlags.Instance);
        int before = ((Delegate)field.GetValue(clip)).GetInvocationList().Length;
        readerEvent.GetAddMethod(true).Invoke(clip, new object[] {reader});
        int added = ((Delegate)field.GetValue(clip)).GetInvocationList().Length;
        readerEvent.GetRemoveMethod(true).Invoke(clip, new object[] {reader});
        readerEvent.GetRemoveMethod(true).Invoke(clip, new object[] {reader});
        return before + " " + added + " " + (field.GetValue(clip) == null);
    }

    public static void SetClip(AudioSource source, AudioClip clip) { source.clip = clip; }
    public static AudioClip Clip(AudioSource source) { return source.clip; }
    public static void SetVolume(AudioSource source, float volume) { source.volume = volume; }
    public static float Volume(AudioSource source) { return source.volume; }
    public static void SetPitch(AudioSource source, float pitch) { source.pitch = pitch; }
    public static float Pitch(AudioSource source) { return source.pitch; }
    public static void SetMute(AudioSource source, bool mute) { source.mute = mute; }
    public static bool Mute(AudioSource source) { return source.mute; }
    public static void SetLoop(AudioSource source, bool loop) { source.loop = loop; }
    public static void Play(AudioSource source) { source.Play(); }
    public static void PlayDelayed(AudioSource source, ulong delay) { source.Play(delay); }
    public static void Stop(AudioSource source) { source.Stop(); }
    public static void PlayOneShot(AudioSource source, AudioClip clip) { source.PlayOneShot(clip); }
    public static string PlayOneShotOutcome(AudioSource source, AudioClip clip)
    {
        return Outcome(() => source.PlayOneShot(clip, 0.5F));
    }
    public static void PlayAtPoint(AudioClip clip, Vector3 position, float volume)
    {
        AudioSource.PlayAtPoint(clip, position, volume);
    }

    // Every binding on the source and the clip, one "name=outcome" line each.
    public static string EachBinding(AudioSource source, AudioClip clip, AudioClip liveClip)
    {
        StringBuilder text = new StringBuilder();
        Action<string, Call> line = (name, call) => text.Append(name + "=" + Outcome(call) + "\n");
        line("AudioSource.volume.get", () => { float v = source.volume; });
        line("AudioSource.volume.set", () => source.volume = 1);
        line("AudioSource.pitch.get", () => { float v = source.pitch; });
        line("AudioSource.pitch.set", () => source.pitch = 1);
        line("AudioSource.mute.get", () => { bool v = source.mute; });
        line("AudioSource.mute.set", () => source.mute = false);
        line("AudioSource.loop", () => source.loop = false);
        line("AudioSource.clip.get", () => { AudioClip c = source.clip; });
        line("AudioSource.clip.set", () => source.clip = liveClip);
        line("AudioSource.Play", () => source.Play(0));
        line("AudioSource.Stop", () => source.Stop());
        line("AudioSource.PlayOneShot", () => source.PlayOneShot(liveClip, 1));
        line("AudioClip.Init_Internal", () => typeof(AudioClip)
                                                  .GetMethod("Init_Internal", BindingFlags.NonPublic | BindingFlags.Instance)
                                                  .Invoke(clip, new object[] {"x", 16, 1, 44100, false, false}));
        line("AudioClip.length", () => { float v = clip.length; });
        line("AudioClip.samples", () => { int v = clip.samples; });
        line("AudioClip.channels", () => { int v = clip.channels; });
        line("AudioClip.frequency", () => { int v = clip.frequency; });
        line("AudioClip.isReadyToPlay", () => { bool v = clip.isReadyToPlay; });
        line("AudioClip.SetData", () => clip.SetData(new float[4], 0));
        line("AudioClip.GetData", () => clip.GetData(new float[4], 0));
        return text.ToString();
    }
}

// Loops for the benchmarks: the bindings' calls and empty internal calls
// with the same arguments.
public static class AudioLoops
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern void EmptySetVolume(AudioSource source, float volume);
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern float EmptyGetVolume(AudioSource source);

    public static void SetDataCalls(AudioClip clip, float[] data, int count)
    {
        for (int i = 0; i < count; ++i)
            clip.SetData(data, 0);
    }

    public static float VolumeCalls(AudioSource source, int count)
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            source.volume = (i & 1) * 0.5F;
            sum += source.volume;
        }
        return sum;
    }

    public static float EmptyCalls(AudioSource source, int count)
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            EmptySetVolume(source, (i & 1) * 0.5F);
            sum += EmptyGetVolume(source);
        }
        return sum;
    }

    public static AudioClip MakeSecondOfStereo() { return AudioClip.CreateClip("second", 44100, 2, 44100, false, false); }
    public static float[] SecondOfStereoSamples() { return new float[44100 * 2]; }
}
