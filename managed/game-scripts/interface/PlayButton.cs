using OrvexEngine;

// Continues the game from the saved progress on a click, loading the level at
// once.
public class PlayButton : MonoBehaviour
{
    void OnPressClick() { ContinueButton.Continue(false); }
}
