using OrvexEngine;

// The level's pause menu: pausing shows it, stops the game's time and hides
// the in-level bar; resuming undoes all three. Its own object stays active
// while its children are shown or hidden.
public partial class PauseMenu : MonoBehaviour
{
    // The pause menu of the level.
    public static PauseMenu instance;

    void Awake()
    {
        instance = this;
        HideChildren(false);
    }

    // The menu goes with its level: a level load does not reset the time
    // scale, so a menu that goes while paused must not leave the game stopped.
    void OnDestroy() { Time.timeScale = 1.0f; }

    // Shows (paused) or hides the menu's children, sets the pause flag, stops
    // or restarts the game's time and hides or shows the in-level bar. A
    // level without a pause menu still pauses.
    public static void SetPaused(bool paused)
    {
        if (instance)
            instance.HideChildren(paused);
        GameState.paused = paused;
        Time.timeScale = paused ? 0.0f : 1.0f;
        HudBar.Show(!paused);
        if (paused)
            ReportPause();
    }

    // The object and its children shown or hidden, then the object itself
    // active again.
    void HideChildren(bool shown)
    {
        gameObject.SetActiveRecursively(shown);
        gameObject.active = true;
    }

    // Reports the pause to the analytics service: the online-service bridge
    // fills it.
    static partial void ReportPause();

    static partial void ReportPause() { OnlineServices.ReportCustom(OnlineServices.PauseMetric, true); }
}
