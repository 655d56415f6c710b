// Fixtures of the motion sequence tests: a popping sprite (an animated shape
// mesh with an audio source and a MotionSequence of the defaults) run by
// each starter, a launcher's body for the pad-change starter, and a tap
// toggle under the touch router with the sprite it shows.
using System.Collections;
using OrvexEngine;

// Runs a sequence as a coroutine of its own and journals "<object>.end" when
// the run has ended.
public class SequenceWatcher : MonoBehaviour
{
    public void Watch(SequenceBase sequence) { StartCoroutine(RunAndReport(sequence)); }

    IEnumerator RunAndReport(SequenceBase sequence)
    {
        yield return StartCoroutine(sequence.Run());
        Journal.Add(name + ".end");
    }
}

public static class SequenceScenes
{
    const string PopClip = "pop";

    static AudioClip popSound;

    // "Popper" at (1, 2, 3): an animated sprite with the clips "idle" and
    // "pop" (showing "idle", stopped), an audio source and a MotionSequence of
    // the defaults with the clip "pop" and a pop sound; with starter the
    // component of that name ("SequencePlayer", "SequenceStarter",
    // "EventCoroutineStarter"; "none" for none) beside it. The sequence is
    // left out without withSequence.
    public static void MakePopper(string starter, bool withSequence)
    {
        ShapeSet set = BenchSprites.MakeSet("Popper Set", BenchSprites.Quad("q", 0.0f, 0.0f, 1.0f, 1.0f,
                                                                           BenchSprites.PanelTexels));
        AnimatedShapeMesh sprite = BenchSprites.MakeLookSprite("Popper", set, "idle", PopClip);
        GameObject popper = sprite.gameObject;
        popper.transform.Position = new Vector3(1.0f, 2.0f, 3.0f);
        popper.AddComponentOfType<AudioSource>();
        if (withSequence)
        {
            MotionSequence sequence = popper.AddComponentOfType<MotionSequence>();
            sequence.clipName = PopClip;
            if (!popSound)
                popSound = AudioClip.CreateClip("Pop sound", 4410, 1, 44100, false, false);
            sequence.sound = popSound;
        }
        if (starter != "none")
            popper.AddComponentOfType(typeof(SequenceBase).Assembly.GetType(starter));
        BenchSprites.Wake(sprite);
    }

    // "Link" with a SequenceLink to the popper's sequence.
    public static void MakeLink()
    {
        GameObject link = BenchScene.MakeInactive("Link");
        link.AddComponentOfType<SequenceLink>().sequence = BenchScene.Find("Popper").GetComponent<MotionSequence>();
        link.active = true;
    }

    // "Watcher" running the popper's sequence (again at each call).
    public static void Watch()
    {
        GameObject watcher = BenchScene.Find("Watcher");
        if (!watcher)
            watcher = BenchScene.Make("Watcher");
        SequenceWatcher probe = watcher.GetComponent<SequenceWatcher>();
        if (!probe)
            probe = watcher.AddComponentOfType<SequenceWatcher>();
        probe.Watch(BenchScene.Find("Popper").GetComponent<MotionSequence>());
    }

    public static void SetSoundVolume(float volume) { GameState.SoundVolume = volume; }

    // "z=<local z> size=<size x>,<y>,<z> shots=<pop sound one-shots>@<volume>
    // clip=<playing clip or none>".
    public static string Pop()
    {
        GameObject popper = BenchScene.Find("Popper");
        AnimatedShapeMesh sprite = popper.GetComponent<AnimatedShapeMesh>();
        float volume = 0.0f;
        int shots = popSound ? BenchHooks.CountOneShots(popper.audio, popSound, out volume) : 0;
        if (shots == 0)
            volume = 0.0f;
        Vector3 size = sprite.Size;
        return "z=" + BenchText.Of(popper.transform.LocalPosition.z) + " size=" + BenchText.Of(size.x) + "," +
               BenchText.Of(size.y) + "," + BenchText.Of(size.z) + " shots=" + shots + "@" + BenchText.Of(volume) +
               " clip=" + (sprite.currentClip != null ? sprite.currentClip.name : "none");
    }

    public static void SetStarterEnabled(string starter, bool enabled)
    {
        (BenchScene.Find("Popper").GetComponentByName(starter) as Behaviour).enabled = enabled;
    }

    // "Launcher" (an inactive object with a Launcher, the game's launcher)
    // whose current body is "Body".
    public static void MakeLauncher()
    {
        GameObject launcherObject = BenchScene.MakeInactive("Launcher");
        Launcher launcher = launcherObject.AddComponentOfType<Launcher>();
        launcher.currentBody = BenchScene.Make("Body");
        GameState.launcher = launcher;
    }

    // A new current body "Body 2" for the launcher.
    public static void NextBody() { GameState.launcher.currentBody = BenchScene.Make("Body 2"); }

    public static void ChangePad() { LaunchPad.SetCurrent(null); }

    // "Body=<active|missing> Body 2=<…>".
    public static string Bodies()
    {
        return "Body=" + BenchScene.Active("Body") + " Body 2=" + BenchScene.Active("Body 2");
    }

    // The main camera at (0, 0, -10) (orthographic, half height 2.5), the
    // touch router on layer 8, "Toggle" (a unit box on layer 8 with a
    // TapToggle) at the origin and "Shown", an animated sprite with the clips
    // "idle" and "pop", shown and idle, as its sprite. The toggle's camera is
    // unset, or with farCamera "Far Camera", like the main one but 60 units
    // away at (0, 0, -60).
    public static void MakeToggle(bool farCamera)
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        TouchScenes.Router("Router", 1 << 8, false, false, false);
        ShapeSet set = BenchSprites.MakeSet("Shown Set", BenchSprites.Quad("q", 0.0f, 0.0f, 1.0f, 1.0f,
                                                                          BenchSprites.PanelTexels));
        AnimatedShapeMesh shown = BenchSprites.MakeLookSprite("Shown", set, "idle", PopClip);
        shown.transform.Position = new Vector3(1.5f, 1.5f, 0.0f);
        shown.clipIndex = 1;
        BenchSprites.Wake(shown);
        GameObject toggle = BenchScene.MakeBox("Toggle", Vector3.Zero, 8);
        toggle.active = false;
        TapToggle tapToggle = toggle.AddComponentOfType<TapToggle>();
        tapToggle.clipMesh = shown;
        if (farCamera)
            tapToggle.viewCamera = BenchSprites.MakeOrthographicCamera("Far Camera", new Vector3(0.0f, 0.0f, -60.0f), 2.5f, false);
        toggle.active = true;
    }

    // The sprite shown or hidden, idle.
    public static void SetShown(bool shown)
    {
        GameObject sprite = BenchScene.Find("Shown");
        sprite.active = shown;
        sprite.GetComponent<AnimatedShapeMesh>().Stop();
    }

    public static void SetPaused(bool paused) { GameState.paused = paused; }

    // "<active|inactive> clip=<playing clip or none>" of the toggle's sprite.
    public static string Toggled()
    {
        GameObject sprite = BenchScene.Find("Shown");
        AnimatedShapeMesh mesh = sprite.GetComponent<AnimatedShapeMesh>();
        return BenchScene.Active("Shown") + " clip=" + (mesh.currentClip != null ? mesh.currentClip.name : "none");
    }
}
