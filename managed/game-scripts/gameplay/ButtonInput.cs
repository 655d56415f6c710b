using OrvexEngine;

// The engine's virtual buttons (the input manager's axes, named in
// GameTexts) as the game asks for them.
public static class ButtonInput
{
    // The button went down this frame.
    public static bool ButtonDown(string buttonName) { return Input.GetButtonDown(buttonName); }

    // The button went up this frame.
    public static bool ButtonUp(string buttonName) { return Input.GetButtonUp(buttonName); }

    // The button is held.
    public static bool ButtonHeld(string buttonName) { return Input.GetButton(buttonName); }

    // Every button and axis reads as released until pressed anew, so that no
    // other handler sees the same press.
    public static void ResetAxes() { Input.ResetInputAxes(); }
}
