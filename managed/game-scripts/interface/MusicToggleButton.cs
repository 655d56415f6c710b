using OrvexEngine;

// Switches the music on (full volume) and off: on while the stored music
// volume is above 0; a click stores the new volume and applies it.
public class MusicToggleButton : ToggleButton
{
    void Start()
    {
        isOn = GameState.LoadMusicVolume() > 0.0f;
        ApplyLook();
    }

    public override void Toggle()
    {
        base.Toggle();
        GameState.SaveMusicVolume(isOn ? 1.0f : 0.0f);
    }
}
