// Fixtures of the level-state switch tests: each switch on an object made
// in code, started in the next frame, and the state it leaves.
using OrvexEngine;

public static class LevelSwitchScenes
{
    static StreamProgressBar bar;
    static BitmapText[] messageLabels;

    static string On(GameObject part) { return part.active ? "on" : "off"; }

    static T MakeSwitch<T>(string name) where T : Component
    {
        return BenchScene.MakeInactive(name).AddComponentOfType(typeof(T)) as T;
    }

    public static void SetStars(int stars) { LevelStats.stars = stars; }

    // Stores a best-stars record of the table entry (signed), or clears all.
    public static void SetCompleted(int tableIndex, bool completed)
    {
        PlayerPrefs.DeleteAll();
        if (completed)
            SignedPrefs.SetInt(GameState.levels[tableIndex].sceneName + GameTexts.BestStarsSuffix, 2);
    }

    // Makes, starts (by the frame after) and reads the named switch:
    // "Completed" with the table index (the inactive lists "Done" and "Todo";
    // "done on todo off"), "Gate" with a level name, "Info", "Range" with
    // "min max"; the others give "<object> <child>".
    public static void Make(string kind, string argument)
    {
        BenchScene.Clear();
        GameObject switchObject;
        if (kind == "Completed")
        {
            LevelCompletedSwitch made = MakeSwitch<LevelCompletedSwitch>("Switch");
            made.levelIndex = int.Parse(argument);
            made.objectsIfCompleted = new GameObject[] { BenchScene.MakeInactive("Done") };
            made.objectsIfNotCompleted = new GameObject[] { BenchScene.MakeInactive("Todo") };
            switchObject = made.gameObject;
        }
        else if (kind == "Gate")
        {
            switchObject = MakeSwitch<StreamedLevelGate>("Switch").gameObject;
            (switchObject.GetComponent<StreamedLevelGate>()).levelName = argument;
        }
        else if (kind == "Info")
            switchObject = MakeSwitch<LevelInfoSwitch>("Switch").gameObject;
        else
        {
            LevelRangeSwitch made = MakeSwitch<LevelRangeSwitch>("Switch");
            string[] range = argument.Split(' ');
            made.minStars = int.Parse(range[0]);
            made.maxStars = int.Parse(range[1]);
            switchObject = made.gameObject;
        }
        BenchScene.MakeChild("Child", switchObject).active = kind == "Range";
        switchObject.active = true;
    }

    public static string State()
    {
        GameObject done = BenchScene.Find("Done");
        if (done)
            return "done " + On(done) + " todo " + On(BenchScene.Find("Todo"));
        return On(BenchScene.Find("Switch")) + " " + On(BenchScene.Find("Child"));
    }

    // A message label over two text labels reading "old".
    public static void MakeMessageLabel()
    {
        GameObject holder = BenchScene.MakeInactive("Messages");
        BitmapFont font = BitmapTextChecks.MakeFont("Font", false);
        messageLabels = new BitmapText[2];
        for (int i = 0; i < 2; i++)
        {
            messageLabels[i] = BitmapTextChecks.MakeLabel("Label" + i, font, 64, "old");
            messageLabels[i].transform.parent = holder.transform;
        }
        holder.AddComponentOfType(typeof(LevelMessageLabel));
        holder.SetActiveRecursively(true);
    }

    // "<text of label 0> | <same text in both> | <in the pool of the stars'
    // rating> | dirty <flags of label 0>".
    public static string Messages()
    {
        string text = messageLabels[0].text;
        bool inPool = TextTable.PoolOf(GameState.starRatings[LevelStats.stars]).Contains(text);
        return (inPool ? "pooled" : text) + " | " + (messageLabels[1].text == text ? "same" : "differ") +
               " | dirty " + messageLabels[0].dirty;
    }

    // A bar from (0, 0, 0) to (10, 0, 0) with the weights (by build index,
    // separated by spaces), its ready and waiting objects shown and
    // levelToLoad "Level07".
    public static void MakeBar(string weights)
    {
        BenchScene.Clear();
        bar = MakeSwitch<StreamProgressBar>("Bar");
        string[] parts = weights.Split(' ');
        bar.levelWeights = new float[parts.Length];
        for (int i = 0; i < parts.Length; i++)
            bar.levelWeights[i] = float.Parse(parts[i], System.Globalization.CultureInfo.InvariantCulture);
        bar.readyObject = BenchScene.Make("Ready");
        bar.waitingObject = BenchScene.Make("Waiting");
        bar.readyObject.active = false;
        bar.startPosition = Vector3.Zero;
        bar.endPosition = new Vector3(10.0f, 0.0f, 0.0f);
        bar.levelToLoad = "Level07";
        bar.gameObject.active = true;
    }

    // "x <marker x> ready <on|off> waiting <on|off>".
    public static string Bar()
    {
        return "x " + BenchText.Of(bar.transform.Position.x) + " ready " + On(bar.readyObject) + " waiting " +
               On(bar.waitingObject);
    }

    public static void Continue() { bar.Continue(); }

    public static string LoadedLevel() { return Application.loadedLevelName; }
}
