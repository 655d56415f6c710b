using OrvexEngine;

// Plays its own audio source's clip as the music while it lives: the clip is
// swapped into the music when it starts, and the music's previous clip is
// swapped back when it is destroyed.
public class MusicOverride : MonoBehaviour
{
    // The music's clip before the override (runtime).
    public AudioClip previousClip;
    // Whether Start swapped the clip, so that there is one to put back. An
    // override without an audio source of its own, or destroyed before it
    // started, has nothing to undo and leaves the music alone.
    bool swapped;

    void Start()
    {
        AudioSource own = audio;
        if (!own)
            return;
        previousClip = MusicPlayer.SwapClip(own.clip);
        swapped = true;
    }

    void OnDestroy()
    {
        if (swapped)
            MusicPlayer.SwapClip(previousClip);
    }
}
