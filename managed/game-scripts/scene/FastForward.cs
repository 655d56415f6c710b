using OrvexEngine;

// Runs game time at fastScale while the screen is touched or the fast button
// is held, else at the normal rate; the normal rate again when disabled. It
// sets the time scale every frame, so it belongs under the in-level bar that
// a pause hides; hidden by a pause, it leaves the pause's stopped time alone.
public class FastForward : MonoBehaviour
{
    const float NormalScale = 1.0f;

    public float fastScale = 4.0f;

    void Update()
    {
        if (Input.touchCount > 0 || ButtonInput.ButtonHeld(GameTexts.FastButton))
            Time.timeScale = fastScale;
        else
            Time.timeScale = NormalScale;
    }

    void OnDisable()
    {
        if (!GameState.paused)
            Time.timeScale = NormalScale;
    }
}
