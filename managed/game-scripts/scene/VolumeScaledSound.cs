using OrvexEngine;

// Plays its object's audio source once when it starts, at the source's own
// volume scaled by the player's music or sound volume. A later change of the
// settings leaves a started sound as it is.
public class VolumeScaledSound : MonoBehaviour
{
    // Scale by the music volume instead of the sound volume.
    public bool isMusic;
    // The source's volume as the scene set it, taken when the object wakes.
    public float baseVolume;

    void Awake()
    {
        AudioSource source = audio;
        if (source)
            baseVolume = source.volume;
    }

    void Start()
    {
        AudioSource source = audio;
        if (!source)
            return;
        source.volume = baseVolume * (isMusic ? GameState.MusicVolume : GameState.SoundVolume);
        source.Play();
    }
}
