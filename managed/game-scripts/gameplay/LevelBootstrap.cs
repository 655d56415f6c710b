using System.Collections;
using OrvexEngine;

// Starts the attempt at a level: placed in every playable level, it clears
// the pause flag, adds the three shared scenes to the level in the background
// (at high loading priority until all three are in, then low), makes its
// start-up copy and resets the level statistics.
public partial class LevelBootstrap : MonoBehaviour
{
    // Player-preference key of the build index of the level scene that woke
    // last (an integer).
    const string LastLevelKey = "LastLevel";
    // Background loading priorities (0 low ... 4 high).
    const int HighLoadingPriority = 4;
    const int LowLoadingPriority = 0;

    static readonly string[] SharedScenes = { GameTexts.LevelBarScene, GameTexts.PauseMenuScene,
                                              GameTexts.ResultsScene };

    // The scene the continue button starts after this level; may be empty.
    public string nextLevel;
    // Copied once when the level starts; may be none.
    public OrvexEngine.Object spawnOnStart;

    // The bootstrap of the running level.
    public static LevelBootstrap instance;

    void Awake()
    {
        PlayerPrefs.StoreInt(LastLevelKey, Application.loadedLevel);
        ReportLevelStart();
    }

    void Start()
    {
        GameState.paused = false;
        AsyncOperation[] operations = new AsyncOperation[SharedScenes.Length];
        for (int index = 0; index < SharedScenes.Length; ++index)
            operations[index] = Application.AddLevelInBackground(SharedScenes[index]);
        StartCoroutine(WaitForScenes(operations));
        if (spawnOnStart)
            CloneObject(spawnOnStart);
        instance = this;
        LevelStats.StartLevel();
    }

    // Keeps the loading priority high until every operation is done, asking
    // each frame in order and no further than the first one still loading.
    // A scene the data lacks gives no operation (the engine has said so): it
    // counts as done.
    IEnumerator WaitForScenes(AsyncOperation[] operations)
    {
        Application.backgroundLoadingPriority = HighLoadingPriority;
        bool allDone = false;
        while (!allDone)
        {
            yield return null;
            allDone = true;
            for (int index = 0; index < operations.Length && allDone; ++index)
                allDone = operations[index] == null || operations[index].isDone;
        }
        Application.backgroundLoadingPriority = LowLoadingPriority;
    }

    // Seconds since the running level was loaded.
    public static float LevelTime() { return Time.timeSinceLevelLoad; }

    // The next level of the running level's bootstrap; none without one.
    public static string NextLevelName()
    {
        if (instance)
            return instance.nextLevel;
        return null;
    }

    // Reports the play (once per run) and the level start to the analytics
    // service: the online-service part of the game fills it
    // (OnlineServices.ReportPlay, then OnlineServices.ReportLevelStarted).
    partial void ReportLevelStart();

    partial void ReportLevelStart()
    {
        OnlineServices.ReportPlay();
        OnlineServices.ReportLevelStarted();
    }
}
