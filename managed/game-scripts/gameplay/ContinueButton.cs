using OrvexEngine;

// Starts the next level: the one the running level's bootstrap names, else
// the level after the one finished last.
public class ContinueButton : MonoBehaviour
{
    // The first level a new player continues with.
    const int FirstContinueIndex = 1;

    // Handed to the loading overlay unchanged: load in the background.
    public bool loadAsynchronously;

    // The press relay's click (GameTexts.ClickMessage).
    void OnPressClick() { Continue(loadAsynchronously); }

    public static void Continue(bool loadInBackground) { LoadLevel(ContinueLevelName(), loadInBackground); }

    // The scene Continue starts: the bootstrap's next level when it names
    // one, else the table entry at the stored continue index (1 when none is
    // stored). An index outside the table, past its end or (from an edited
    // store) below 0, gives the first entry.
    public static string ContinueLevelName()
    {
        string sceneName = LevelBootstrap.NextLevelName();
        if (!string.IsNullOrEmpty(sceneName))
            return sceneName;
        int index = PlayerPrefs.GetInt(GameTexts.ContinueLevelKey, FirstContinueIndex);
        if (index >= GameState.levels.Count || index < 0)
            index = 0;
        return GameState.levels[index].sceneName;
    }

    // Hands the scene to the loading overlay, which covers the screen and
    // loads it.
    static void LoadLevel(string sceneName, bool loadInBackground)
    {
        LoadingOverlay.pendingLevel = sceneName;
        LoadingOverlay.loadAsynchronously = loadInBackground;
        LoadingOverlay.ShowOverlay(true);
    }
}
