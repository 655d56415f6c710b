// Fixtures of the body catcher tests: the launcher of the launcher tests
// with two body types and a catcher at (3, 0, 0), caught bodies by collision
// and by capture, and what the catcher left behind (bodies, spawn sounds).
using OrvexEngine;

// On the body prefabs: journals "<object>.awake" for every copy made.
public class AwakeProbe : MonoBehaviour
{
    void Awake() { Journal.Add(name + ".awake"); }
}

public static class CatcherScenes
{
    static BodyCatcher catcher;

    // The launcher at (-5, 0, 0) with "Body A" and "Body B" selected, the
    // spawn point "Spawn" at (0, 3, 0), the catcher "Catcher" (a solid box,
    // a capture zone) throwing at (1, 0, 0) after 0.5 s with a spawn sound.
    public static void Make()
    {
        LauncherScenes.Watch();
        Launcher launcher = LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 2, 0.0f, false);
        foreach (Component bodyType in launcher.bodyTypes)
            bodyType.gameObject.AddComponentOfType(typeof(AwakeProbe));
        launcher.bodyTypeIndex = 1;
        GameObject spawn = BenchScene.Make("Spawn");
        spawn.transform.Position = new Vector3(0.0f, 3.0f, 0.0f);
        GameObject catcherObject = BenchScene.MakeInactive("Catcher");
        catcherObject.transform.Position = new Vector3(3.0f, 0.0f, 0.0f);
        catcherObject.AddComponentOfType(typeof(BoxCollider));
        catcherObject.AddComponentOfType(typeof(CaptureZone));
        catcher = catcherObject.AddComponentOfType(typeof(BodyCatcher)) as BodyCatcher;
        catcher.spawnPoint = spawn;
        catcher.spawnSound = AudioClip.CreateClip("Spawn sound", 4410, 1, 44100, false, false);
        catcher.relaunchVelocity = new Vector3(1.0f, 0.0f, 0.0f);
        catcherObject.active = true;
    }

    // A throw straight up from the launcher.
    public static void Throw() { LauncherScenes.Find().Launch(new Vector3(0.0f, 5.0f, 0.0f)); }

    // The launcher's body, or an untagged object, reaches the catcher by
    // collision or by its capture zone.
    public static void Catch(bool byCapture, bool tagged)
    {
        GameObject body = tagged ? LauncherScenes.Find().currentBody : PadScenes.Stranger();
        PadScenes.Approach(body, catcher.transform, byCapture);
    }

    // "<body> near=<bool> v=<velocity>" of the launcher's current body,
    // near when it lies within 1 unit along the relaunch direction (+x) of
    // the spawn point, as a body thrown from there within the last second;
    // "no body" without one.
    public static string Body()
    {
        GameObject body = LauncherScenes.Find().currentBody;
        if (!body)
            return "no body";
        Vector3 offset = body.transform.Position - catcher.spawnPoint.transform.Position;
        bool near = offset.x >= 0.0f && offset.x < 1.0f && ScalarMath.Absolute(offset.y) + ScalarMath.Absolute(offset.z) < 0.001f;
        return body.name + " near=" + BenchText.Of(near) + " v=" + BenchText.Of(body.rigidbody.velocity);
    }

    public static void Press() { LauncherScenes.Find().Press(); }

    public static void SetSoundVolume(float volume) { GameState.SoundVolume = volume; }

    // Every audio source holding the spawn sound, in the engine's order:
    // "<object>@<position> volume=<v> playing=<bool>", joined by "; ";
    // "none" without one.
    public static string SpawnSounds()
    {
        string text = "";
        foreach (Object found in Object.FindObjectsOfType(typeof(AudioSource)))
        {
            AudioSource source = found as AudioSource;
            if (!source || source.clip != catcher.spawnSound)
                continue;
            text += (text.Length > 0 ? "; " : "") + source.gameObject.name + "@" + BenchText.Of(source.transform.Position) +
                    " volume=" + BenchText.Of(source.volume) + " playing=" + BenchText.Of(BenchHooks.IsPlaying(source));
        }
        return text.Length > 0 ? text : "none";
    }

    public static void DestroyCatcher() { Object.Destroy(catcher.gameObject); }

    public static void SelectNext() { LauncherScenes.Find().NextBodyType(); }

    // The catcher's remembered prefab, read from the managed object even
    // once the catcher is destroyed.
    public static string Prefab() { return catcher.bodyPrefab ? catcher.bodyPrefab.name : "none"; }
}
