using OrvexEngine;

// Resumes the game on a click, whether or not it is paused.
public class ResumeButton : MonoBehaviour
{
    void OnPressClick() { PauseMenu.SetPaused(false); }
}
