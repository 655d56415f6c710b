using OrvexEngine;

// Shows a highlight object while a finger rests on the button: every press
// or hold message shows it and re-arms the switch-back, which hides it about
// three frames after the last message (game time: the smoothed frame time).
public class PressHighlight : MonoBehaviour
{
    // Revert runs after this many smoothed frame times without a message.
    const float RevertFrames = 3.0f;

    public GameObject highlight;

    void OnFingerPress() { Poke(); }
    void OnFingerHold() { Poke(); }
    void OnPressCancel() { Clear(); }
    void OnDisable() { Clear(); }

    public void Poke()
    {
        if (highlight && !highlight.active)
            highlight.SetActiveRecursively(true);
        CancelInvoke();
        Invoke(GameTexts.RevertMessage, RevertFrames * Time.smoothDeltaTime);
    }

    public void Revert()
    {
        if (highlight && highlight.active)
            highlight.SetActiveRecursively(false);
    }

    public void Clear()
    {
        CancelInvoke();
        if (highlight)
            highlight.SetActiveRecursively(false);
    }
}
