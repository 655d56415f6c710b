using OrvexEngine;

// Eases its object's audio source to a volume and a pitch. At start it mutes
// the source or not and scales the target volume by the music or the sound
// volume of the settings; then each frame the source's volume and pitch move
// towards their targets by fadeRate times the smoothed frame time of the way
// left, each fade ending once its value equals the target exactly. The
// component is enabled only while a fade runs: whoever starts one sets its
// flag and enables it.
public class AudioSourceFader : MonoBehaviour
{
    // The object's own audio source, found at wake-up.
    public AudioSource audioSource;
    // Scale the target volume by the music volume instead of the sound
    // volume.
    public bool useMusicVolume;
    public bool mute;
    // A volume fade runs.
    public bool fadeVolume;
    // A pitch fade runs.
    public bool fadePitch;
    // The target volume, 0 to 1; scaled by the player's volume at start.
    public float volume;
    public float targetPitch;
    // The share of the way left covered per second of smoothed frame time.
    public float fadeRate;

    void Awake() { audioSource = audio; }

    void Start()
    {
        if (audioSource)
            audioSource.mute = mute;
        volume *= useMusicVolume ? GameState.musicVolume : GameState.soundVolume;
    }

    void Update()
    {
        if (audioSource)
        {
            float share = fadeRate * Time.smoothDeltaTime;
            if (fadeVolume)
            {
                float eased = ScalarMath.Blend(audioSource.volume, volume, share);
                audioSource.volume = eased;
                if (eased == volume)
                    fadeVolume = false;
            }
            if (fadePitch)
            {
                float eased = ScalarMath.Blend(audioSource.pitch, targetPitch, share);
                audioSource.pitch = eased;
                if (eased == targetPitch)
                    fadePitch = false;
            }
        }
        enabled = fadeVolume || fadePitch;
    }
}
