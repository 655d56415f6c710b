// Fixtures of the results screen tests: a screen made in code as a level's
// data holds it (inactive parts under the screen, three star objects, an
// audio source for the count sound, a main camera for the one-shots), the
// result of a finish, and the screen's state as one line.
using OrvexEngine;

public static class ResultsScreenScenes
{
    static ResultsScreen screen;
    static BitmapFont font;

    static BitmapText Label(string name, GameObject parent)
    {
        BitmapText label = BitmapTextChecks.MakeLabel(name, font, 24, "-");
        label.transform.parent = parent.transform;
        return label;
    }

    static GameObject Part(string name, GameObject parent)
    {
        GameObject part = BenchScene.MakeChild(name, parent);
        part.active = false;
        return part;
    }

    static AudioClip Clip(string name) { return AudioClip.CreateClip(name, 40000, 1, 4000, false, false); }

    // The screen, with 1 s before the first reveal, 0.1 s between steps and
    // 30000 points per second (1000 per frame of the bench). starCount star
    // objects of three (the rest missing).
    public static void Make(int starCount)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        font = BitmapTextChecks.MakeFont("Font", false);
        BenchScene.Make("Level Bar").AddComponentOfType(typeof(HudBar));
        GameObject root = BenchScene.MakeInactive("Results");
        root.AddComponentOfType(typeof(AudioSource));
        screen = root.AddComponentOfType(typeof(ResultsScreen)) as ResultsScreen;
        screen.buttonsRoot = Part("Buttons", root);
        screen.titleLabel = Label("Title", root);
        screen.previousBestLabel = Label("Previous", root);
        screen.bonusCaption = Label("Bonus Caption", root);
        screen.bonusLabel = Label("Bonus", root);
        screen.scoreCaption = Label("Score Caption", root);
        screen.scoreLabel = Label("Score", root);
        screen.totalCaption = Label("Total Caption", root);
        screen.totalLabel = Label("Total", root);
        screen.statusLabel = Label("Status", root);
        screen.revealObjects = new GameObject[] { Part("Panel", root) };
        screen.starObjects = new GameObject[3];
        for (int i = 0; i < starCount; i++)
            screen.starObjects[i] = Part("Star" + i, root);
        screen.starSound = Clip("Star sound");
        screen.countSound = Clip("Count sound");
        screen.statusSound = Clip("Status sound");
        screen.initialDelay = 1.0f;
        screen.stepDelay = 0.1f;
        screen.countRate = 30000.0f;
        root.active = true;
    }

    public static void DestroyScreen() { Object.Destroy(screen.gameObject); }

    // The result of a finish as LevelStats holds it, and the total over all
    // levels as the best score of the first table level.
    public static void SetResult(int stars, int previousBest, int bonus, int score, int total)
    {
        LevelStats.stars = stars;
        LevelStats.previousBestScore = previousBest;
        LevelStats.timeBonus = bonus;
        LevelStats.score = score;
        PlayerPrefs.DeleteAll();
        SignedPrefs.SetInt(GameState.levels[0].sceneName + "_score", total);
    }

    // A finish in the loaded scene (scored and raised by LevelStats).
    public static void RecordFinish(int stars) { LevelStats.RecordFinish(stars, 1); }

    public static void Appear() { screen.Appear(); }

    public static void ShowStatus() { screen.ShowStatus(); }

    public static void SetTimeScale(float scale) { Time.timeScale = scale; }

    static string Shown(Component part) { return part.gameObject.active ? "+" : "-"; }

    static int Sources(AudioClip clip)
    {
        int count = 0;
        foreach (Object found in Object.FindObjectsOfType(typeof(AudioSource)))
        {
            AudioSource source = found as AudioSource;
            if (source && source.clip == clip && source != screen.audio)
                count++;
        }
        return count;
    }

    // "hidden" while the screen's object is inactive, else the shown parts
    // and texts: "panel<+|-> title<+|-> prev<+|-><text> stars<shown>/<star
    // one-shots> bonus<+|-><text> score<+|-><text> status<+|-><text>
    // <status one-shots> total<+|-><text> buttons<+|-> count<playing>
    // skip<delay>".
    public static string State()
    {
        if (!screen)
            return "destroyed";
        if (!screen.gameObject.active)
            return "hidden";
        int stars = 0;
        foreach (GameObject star in screen.starObjects)
            if (star && star.active)
                stars++;
        return "panel" + (screen.revealObjects[0].active ? "+" : "-") + " title" + Shown(screen.titleLabel) +
               " prev" + Shown(screen.previousBestLabel) + screen.previousBestLabel.text + " stars" + stars + "/" +
               Sources(screen.starSound) + " bonus" + Shown(screen.bonusLabel) + screen.bonusLabel.text +
               " score" + Shown(screen.scoreLabel) + screen.scoreLabel.text + " status" +
               Shown(screen.statusLabel) + "'" + screen.statusLabel.text + "'" + Sources(screen.statusSound) +
               " total" + Shown(screen.totalLabel) + screen.totalLabel.text + " buttons" +
               (screen.buttonsRoot.active ? "+" : "-") + " count" +
               (BenchHooks.IsPlaying(screen.audio) ? "+" : "-") + " delay" + BenchText.Of(screen.stepDelay);
    }

    // Whether the in-level bar scene's bar is shown: "bar shown", "bar
    // hidden" or "no bar".
    public static string Bar()
    {
        if (!HudBar.instance)
            return "no bar";
        return HudBar.instance.gameObject.active ? "bar shown" : "bar hidden";
    }
}
