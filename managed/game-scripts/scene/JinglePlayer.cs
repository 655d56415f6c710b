using OrvexEngine;

// Plays its object's audio source as a jingle when it starts, with the music
// ducked under it (MusicPlayer.PlayDucked). Nothing without a source.
public class JinglePlayer : MonoBehaviour
{
    // Seconds the music takes to fade down and back up.
    public float fadeTime = 0.2f;
    // The music volume under the jingle.
    public float duckLevel = 0.4f;

    void Start()
    {
        AudioSource jingle = audio;
        if (jingle)
            MusicPlayer.PlayDucked(jingle, duckLevel, fadeTime);
    }
}
