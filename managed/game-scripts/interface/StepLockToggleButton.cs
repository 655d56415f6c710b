using OrvexEngine;

// Keeps the step lock (GameState.inputLocked): its look shows the flag, a
// click or the lock button flips it. Starting writes its own state into the
// flag.
public class StepLockToggleButton : ToggleButton
{
    void Start()
    {
        GameState.inputLocked = isOn;
        ApplyLook();
    }

    void Update()
    {
        if (ButtonInput.ButtonDown(GameTexts.LockButton))
            Toggle();
    }

    public override void Toggle()
    {
        base.Toggle();
        GameState.inputLocked = isOn;
    }
}
