using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The engine's AudioSource: plays its clip, and one-shots over it.
public sealed class AudioSource : Behaviour
{
    // 0..1; values outside are clamped.
    public extern float volume
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern float pitch
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern bool mute
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern bool loop
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // Another clip stops the source; the same one leaves it playing.
    public extern AudioClip clip
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The delay counts samples at 44 100 Hz.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void Play(ulong delay);

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Stop(AudioSource self);

    // Nothing without a clip.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void PlayOneShot(AudioClip clip, float volumeScale);

    public void Play() { Play(0); }

    public void Stop() { INTERNAL_CALL_Stop(this); }

    public void PlayOneShot(AudioClip clip) { PlayOneShot(clip, 1.0F); }

    // Plays the clip once at the position, on a game object of its own that
    // goes when the clip has played.
    public static void PlayAtPoint(AudioClip clip, Vector3 position, float volume)
    {
        GameObject gameObject = new GameObject("One shot audio");
        gameObject.transform.Position = position;
        AudioSource source = (AudioSource)gameObject.AddComponentOfType(typeof(AudioSource));
        source.clip = clip;
        source.volume = volume;
        source.Play();
        Destroy(gameObject, clip.length);
    }
}
}
