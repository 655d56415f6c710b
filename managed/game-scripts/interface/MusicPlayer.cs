using System.Collections;
using OrvexEngine;

// The game's music: one looping audio source on a persistent object that
// outlives scene loads. The first scene music player to start makes that
// object, with a music player of its own (the host) that starts the music
// once its clip is ready, glides the music's pitch towards a target and runs
// the ducking under jingles. Scene music players after it leave the music
// alone, unless they replace music of another clip (replaceExisting).
public class MusicPlayer : MonoBehaviour
{
    // The name of the persistent music object.
    const string MusicObjectName = "Music";
    // The ready poll, a delayed call on the host by this method's name.
    const string ReadyPollMethod = "PlayWhenReady";
    const float ReadyPollSeconds = 1.0f;
    // The fastest pitch change of the glide, per second.
    const float PitchGlidePerSecond = 0.05f;
    // The lowest duck volume: a request not above 0 ducks to this.
    const float LowestDuckVolume = 0.01f;
    const string NoClipError = "The music player has no music clip: the music stays silent.";

    // The clip this scene plays; none logs an error.
    public AudioClip musicClip;
    // Whether music of another clip that plays already gives way to this
    // one (a new music object); else it plays on.
    public bool replaceExisting;

    // The looping music source on the persistent music object.
    public static AudioSource source;
    // The music player on the persistent music object.
    public static MusicPlayer host;
    // The pitch the music glides to.
    public static float targetPitch = 1.0f;

    void Start() { SetUp(); }

    // A scene loaded in place of the last one: the persistent host and any
    // scene music player that woke with it run the set-up again; for all but
    // a player that has not made or found its music yet it changes nothing.
    void OnLevelWasLoaded(int level) { SetUp(); }

    void SetUp()
    {
        if (source && replaceExisting && source.clip != musicClip)
        {
            source.Stop();
            DestroyObject(source);
            source = null;
        }
        if (source)
            return;
        enabled = false;
        GameObject musicObject = new GameObject(MusicObjectName);
        DontDestroyOnLoad(musicObject);
        // The new host wakes inside this call; its own set-up runs at its
        // Start, with the source below in place.
        host = musicObject.AddComponentOfType(typeof(MusicPlayer)) as MusicPlayer;
        host.enabled = true;
        host.InvokeRepeating(ReadyPollMethod, 0.0f, ReadyPollSeconds);
        source = musicObject.AddComponentOfType(typeof(AudioSource)) as AudioSource;
        source.loop = true;
        source.clip = musicClip;
        if (!source.clip)
        {
            Debug.WriteError(NoClipError);
            CancelInvoke();
        }
    }

    // The ready poll: once the music's clip can play, the music starts at the
    // music volume and the poll ends.
    void PlayWhenReady()
    {
        if (!source)
            return;
        AudioClip clip = source.clip;
        if (!clip || !clip.isReadyToPlay)
            return;
        source.volume = GameState.musicVolume;
        source.Play();
        CancelInvoke();
    }

    // The pitch glide: towards targetPitch by at most PitchGlidePerSecond per
    // second of frame time, landing on it exactly; a player whose music has
    // arrived switches itself off until the next SetPitchTarget.
    void Update()
    {
        if (!source)
            return;
        float pitch = source.pitch;
        if (ScalarMath.NearlyEqual(pitch, targetPitch))
        {
            enabled = false;
            return;
        }
        float difference = targetPitch - pitch;
        float step = PitchGlidePerSecond * Time.deltaTime;
        if (step < difference)
            pitch += step;
        else if (difference < 0.0f && step < -difference)
            pitch -= step;
        else
            pitch += difference;
        source.pitch = pitch;
    }

    public AudioClip MusicClip() { return musicClip; }

    // Gives the music the music volume (GameState.musicVolume); nothing
    // without music.
    public static void ApplyMusicVolume()
    {
        if (source)
            source.volume = GameState.musicVolume;
    }

    // Sets the pitch the music glides to, and wakes the host's glide.
    // Nothing without a host.
    public static void SetPitchTarget(float pitch)
    {
        if (!host)
            return;
        targetPitch = pitch;
        if (!host.enabled)
            host.enabled = true;
    }

    // Stops the music and gives it another clip (none allowed), which starts
    // as soon as it is ready; returns the clip it had. Without music it
    // changes nothing and returns none.
    public static AudioClip SwapClip(AudioClip clip)
    {
        AudioClip previous = null;
        if (!source)
            return previous;
        previous = source.clip;
        source.Stop();
        source.clip = clip;
        if (host)
        {
            host.CancelInvoke(ReadyPollMethod);
            host.InvokeRepeating(ReadyPollMethod, 0.0f, ReadyPollSeconds);
        }
        return previous;
    }

    // Ducks the music to duckVolume over fadeTime seconds, plays the jingle
    // at the sound volume and brings the music back to the stored music
    // volume when the jingle's clip has played. A duck in progress ends
    // where it is: the newest jingle wins. Nothing without a host.
    public static void PlayDucked(AudioSource jingle, float duckVolume, float fadeTime)
    {
        if (!host)
            return;
        host.StopAllCoroutines();
        host.StartCoroutine(host.DuckAndPlay(jingle, duckVolume, fadeTime));
    }

    IEnumerator DuckAndPlay(AudioSource jingle, float duckVolume, float fadeTime)
    {
        float volume = GameState.musicVolume;
        if (duckVolume <= 0.0f)
            duckVolume = LowestDuckVolume;
        yield return StartCoroutine(FadeMusicVolume(volume, duckVolume, fadeTime));
        if (jingle)
        {
            jingle.volume = GameState.soundVolume;
            jingle.Play();
            AudioClip clip = jingle.clip;
            if (clip)
                yield return new WaitForSeconds(clip.length);
        }
        volume = GameState.LoadMusicVolume();
        yield return StartCoroutine(FadeMusicVolume(duckVolume, volume, fadeTime));
    }

    // Sets the music volume (GameState.MusicVolume: applied to the music, not
    // stored) from `from` towards `to` once a frame over duration seconds.
    // The volume of the last frame before the end is the last one set: `to`
    // itself is never applied. A duration not above 0 sets `from` once.
    IEnumerator FadeMusicVolume(float from, float to, float duration)
    {
        // A negative duration would count t down and never end the fade.
        float rate = duration > 0.0f ? 1.0f / duration : float.PositiveInfinity;
        float t = 0.0f;
        while (t < 1.0f)
        {
            GameState.MusicVolume = ScalarMath.Blend(from, to, t);
            yield return null;
            t += Time.deltaTime * rate;
        }
    }
}
