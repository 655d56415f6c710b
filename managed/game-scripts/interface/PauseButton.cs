using OrvexEngine;

// Pauses the game on a click; nothing while it is paused.
public class PauseButton : MonoBehaviour
{
    void OnPressClick()
    {
        if (!GameState.paused)
            PauseMenu.SetPaused(true);
    }
}
