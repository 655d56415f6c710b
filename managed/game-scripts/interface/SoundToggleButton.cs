using OrvexEngine;

// Switches the sounds on (full volume) and off: on while the sound volume is
// above 0; a click stores the new volume.
public class SoundToggleButton : ToggleButton
{
    void Start()
    {
        isOn = GameState.SoundVolume > 0.0f;
        ApplyLook();
    }

    public override void Toggle()
    {
        base.Toggle();
        GameState.SoundVolume = isOn ? 1.0f : 0.0f;
    }
}
