using OrvexEngine;

// An overlay whose presence pauses the game: while its object is active the
// game counts as paused and the in-level bar is hidden.
public class PausingOverlay : MonoBehaviour
{
    // The overlay that woke last.
    public static PausingOverlay instance;

    void Awake() { instance = this; }

    void OnEnable()
    {
        GameState.paused = true;
        HudBar.Show(false);
    }

    void OnDisable()
    {
        GameState.paused = false;
        HudBar.Show(true);
    }

    // Deactivates the overlay with all its children, which ends its pause;
    // nothing without an overlay.
    public static void Hide()
    {
        if (instance != null)
            instance.gameObject.SetActiveRecursively(false);
    }
}
