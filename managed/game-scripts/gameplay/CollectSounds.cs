using OrvexEngine;

// Plays a sound, once, on this object's audio source at the game's sound
// volume when the item is collected (collectClip) or released (releaseClip);
// with onlyOnScreen, only while this object lies within the main camera's
// view. It listens while it is enabled.
public class CollectSounds : MonoBehaviour
{
    public CollectableBehaviour item;
    public AudioClip collectClip;
    public AudioClip releaseClip;
    public bool onlyOnScreen = true;

    void OnEnable()
    {
        if (item)
            item.stateChanged += OnStateChanged;
    }

    void OnDisable()
    {
        if (item)
            item.stateChanged -= OnStateChanged;
    }

    void OnStateChanged(CollectableBehaviour sender, bool state)
    {
        if (onlyOnScreen && !IsOnScreen())
            return;
        AudioClip clip = state ? collectClip : releaseClip;
        if (!clip)
            return;
        AudioSource source = audio;
        if (source)
            source.PlayOneShot(clip, GameState.soundVolume);
    }

    // False without a main camera.
    public bool IsOnScreen() { return Launcher.IsInMainView(transform.Position); }
}
