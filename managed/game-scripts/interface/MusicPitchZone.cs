using OrvexEngine;

// A trigger zone that retunes the music: a body entering it makes the music
// glide to pitchA, a body leaving it to pitchB (MusicPlayer.SetPitchTarget).
public class MusicPitchZone : MonoBehaviour
{
    // The music's pitch target when a body enters the zone.
    public float pitchA;
    // The music's pitch target when a body leaves the zone.
    public float pitchB;

    void OnTriggerEnter(Collider other) { MusicPlayer.SetPitchTarget(pitchA); }

    void OnTriggerExit(Collider other) { MusicPlayer.SetPitchTarget(pitchB); }
}
