// Fixtures of the level start tests: the marker of the bench's shared scenes
// and of the bootstrap's start-up copy, the bootstrap's effects read from C#,
// the continue button's choice and the save-version check.
using OrvexEngine;

// Journals its object's wake-up: "<object name>.awake".
public class SceneMarker : MonoBehaviour
{
    void Awake() { Journal.Add(name + ".awake"); }
}

public static class LevelStartChecks
{
    public static int LoadingPriority() { return Application.backgroundLoadingPriority; }

    // The state a finished attempt and a paused game leave behind.
    public static void Disturb()
    {
        GameState.paused = true;
        LevelStats.levelNumber = 9;
        LevelStats.stars = 3;
        LevelStats.wasCompletedBefore = false;
        LevelStats.previousBestScore = -1;
    }

    public static string State()
    {
        return "paused=" + BenchText.Of(GameState.paused) + " level=" + LevelStats.levelNumber +
               " stars=" + LevelStats.stars + " before=" + BenchText.Of(LevelStats.wasCompletedBefore) +
               " best=" + LevelStats.previousBestScore + " next=" + (LevelBootstrap.NextLevelName() ?? "<none>") +
               " instance=" + (LevelBootstrap.instance ? LevelBootstrap.instance.name : "<none>");
    }

    public static void StoreSigned(string key, int value) { SignedPrefs.SetInt(key, value); }

    public static void SetNextLevel(string name) { LevelBootstrap.instance.nextLevel = name; }

    public static string ContinueLevelName() { return ContinueButton.ContinueLevelName(); }

    // A continue button tapped: its press relay's click message; whether a
    // receiver took it.
    public static bool ClickContinue(bool loadAsynchronously)
    {
        GameObject button = BenchScene.MakeInactive("Continue");
        ContinueButton continueButton = button.AddComponentOfType(typeof(ContinueButton)) as ContinueButton;
        continueButton.loadAsynchronously = loadAsynchronously;
        button.active = true;
        return button.SendMessage(GameTexts.ClickMessage);
    }

    // A save-version check wakes in a scene.
    public static void WakeSaveVersionCheck(bool forceReset)
    {
        GameObject check = BenchScene.MakeInactive("Save Version Check");
        SaveVersionCheck component = check.AddComponentOfType(typeof(SaveVersionCheck)) as SaveVersionCheck;
        component.forceReset = forceReset;
        check.active = true;
    }
}
