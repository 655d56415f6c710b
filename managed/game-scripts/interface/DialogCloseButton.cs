using OrvexEngine;

// Closes the pausing overlay on a click, which ends its pause.
public class DialogCloseButton : MonoBehaviour
{
    void OnPressClick() { PausingOverlay.Hide(); }
}
