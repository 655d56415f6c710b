// Fixtures of the game-state tests: GameState read and changed from C#, the
// reparenting and sibling scenes, and the pausing overlay.
using System.Text;
using OrvexEngine;

public static class GameStateChecks
{
    // The class's statics as text.
    public static string State()
    {
        StringBuilder ratings = new StringBuilder();
        foreach (StarRating rating in GameState.starRatings)
            ratings.Append(ratings.Length == 0 ? "" : ",").Append((int)rating);
        return "paused=" + BenchText.Of(GameState.paused) + " locked=" + BenchText.Of(GameState.inputLocked) +
               " music=" + BenchText.Of(GameState.musicVolume) + " sound=" + BenchText.Of(GameState.soundVolume) +
               " ratings=" + ratings + " levels=" + GameState.levels.Count;
    }

    static string Describe(LevelEntry entry)
    {
        return (entry.sceneName ?? "<none>") + " " + BenchText.Of(entry.flag) + " " + entry.goal.kind + " " +
               BenchText.Of(entry.goal.value);
    }

    // One line per entry of the level table: "<scene> <flag> <kind> <value>".
    public static string Levels()
    {
        StringBuilder lines = new StringBuilder();
        foreach (LevelEntry entry in GameState.levels)
            lines.Append(Describe(entry)).Append('\n');
        return lines.ToString();
    }

    public static string FindLevel(string sceneName) { return Describe(GameState.FindLevel(sceneName)); }

    public static int CurrentLevelIndex() { return GameState.CurrentLevelIndex(); }

    public static string LoadedLevelName() { return Application.loadedLevelName; }

    public static void SetMusicVolume(float volume) { GameState.MusicVolume = volume; }

    public static void SaveMusicVolume(float volume) { GameState.SaveMusicVolume(volume); }

    public static void SetSoundVolume(float volume) { GameState.SoundVolume = volume; }

    public static float LoadMusicVolume() { return GameState.LoadMusicVolume(); }

    public static string Volumes()
    {
        return BenchText.Of(GameState.MusicVolume) + " " + BenchText.Of(GameState.SoundVolume);
    }

    // The parent of the reparenting scene, kept after it is destroyed.
    static Transform madeParent;

    // A parent posed by the arguments (yaw in degrees about y, a uniform
    // scale) and a root child at its own place.
    public static void MakeReparentScene(Vector3 parentPosition, float yaw, float scale, Vector3 childPosition)
    {
        GameObject parent = BenchScene.Make("Parent");
        parent.transform.Position = parentPosition;
        parent.transform.Rotation = Quaternion.AngleAxis(yaw, new Vector3(0.0f, 1.0f, 0.0f));
        parent.transform.LocalScale = new Vector3(scale, scale, scale);
        madeParent = parent.transform;
        BenchScene.Make("Child").transform.Position = childPosition;
    }

    // ReparentKeepLocal of the child under the scene's parent (which may have
    // been destroyed meanwhile), or under none.
    public static void Reparent(bool withParent)
    {
        GameObject child = BenchScene.Find("Child");
        GameState.ReparentKeepLocal(child ? child.transform : null, withParent ? madeParent : null);
    }

    // ReparentKeepLocal without a child.
    public static void ReparentNothing() { GameState.ReparentKeepLocal(null, madeParent); }

    public static string Pose(string name)
    {
        GameObject gameObject = BenchScene.Find(name);
        if (!gameObject)
            return "missing";
        Transform parent = gameObject.transform.parent;
        return "local=" + BenchText.Of(gameObject.transform.LocalPosition) +
               " parent=" + (parent ? parent.gameObject.name : "<root>");
    }

    // A family: Parent with the children Left and Right, and a root object.
    public static void MakeFamily()
    {
        GameObject parent = BenchScene.Make("Parent");
        BenchScene.MakeChild("Left", parent);
        BenchScene.MakeChild("Right", parent);
        BenchScene.Make("Loner");
        BenchScene.Make("Stranger");
    }

    // "" passes none.
    public static bool HasNamedSibling(string objectName, string otherName)
    {
        return GameState.HasNamedSibling(BenchScene.Find(objectName), BenchScene.Find(otherName));
    }

    public static void MakeOverlay(bool active)
    {
        GameObject overlay = BenchScene.MakeInactive("Overlay");
        overlay.AddComponentOfType(typeof(PausingOverlay));
        BenchScene.MakeChild("Overlay Panel", overlay);
        overlay.active = active;
    }

    public static void SetOverlayActive(bool active) { BenchScene.Find("Overlay").active = active; }

    public static void HideOverlay() { PausingOverlay.Hide(); }

    public static void SetPaused(bool paused) { GameState.paused = paused; }

    public static string Overlay()
    {
        return "paused=" + BenchText.Of(GameState.paused) + " overlay=" + BenchScene.Active("Overlay") +
               " panel=" + BenchScene.Active("Overlay Panel") + " instance=" +
               (PausingOverlay.instance ? "set" : "none");
    }
}
