// Fixtures of the touch-button tests: the main camera 10 units before the
// origin and a button "Touch" at the origin, a sprite whose shape set has
// the entries "idle" (0), "pressed" (1) and "released" (2), an audio source
// and three clips; its events journal "entered", "exited" and "clicked"
// (held is counted); an optional target "Target" journals the click message
// when it has a receiver.
using OrvexEngine;

public class TouchTargetProbe : MonoBehaviour
{
    void OnTouchClick() { Journal.Add("target"); }
}

public static class TouchButtonScenes
{
    const int Frequency = 22050;
    static AudioClip pressClip;
    static AudioClip releaseClip;
    static AudioClip clickClip;
    public static int held;

    static AudioClip MakeClip(string name)
    {
        AudioClip clip = AudioClip.CreateClip(name, Frequency, 1, Frequency, false, false);
        clip.SetData(new float[Frequency], 0);
        return clip;
    }

    // withTarget: 0 none, 1 a target with a receiver, 2 one without.
    public static void MakeButton(float pressScale, bool withCollider, int withTarget)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        ShapeSet set = BenchSprites.MakeSet("Touch Set", BenchSprites.Quad("idle", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.PanelTexels),
                                            BenchSprites.Quad("pressed", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.PanelTexels),
                                            BenchSprites.Quad("released", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.PanelTexels));
        AtlasShapeMesh sprite = BenchSprites.MakeSprite<AtlasShapeMesh>("Touch", set, Vector3.Zero);
        GameObject touch = sprite.gameObject;
        if (withCollider)
            (touch.AddComponentOfType(typeof(BoxCollider)) as BoxCollider).Extents = new Vector3(0.5f, 0.5f, 0.5f);
        touch.AddComponentOfType(typeof(AudioSource));
        TouchButton button = touch.AddComponentOfType<TouchButton>();
        pressClip = MakeClip("press");
        releaseClip = MakeClip("release");
        clickClip = MakeClip("click");
        button.pressScale = pressScale;
        button.pressSound = pressClip;
        button.releaseSound = releaseClip;
        button.clickSound = clickClip;
        if (withTarget != 0)
        {
            GameObject target = BenchScene.Make("Target");
            if (withTarget == 1)
                target.AddComponentOfType(typeof(TouchTargetProbe));
            button.messageTarget = target;
            button.messageName = "OnTouchClick";
        }
        held = 0;
        button.Entered += delegate { Journal.Add("entered"); };
        button.Exited += delegate { Journal.Add("exited"); };
        button.Clicked += delegate { Journal.Add("clicked"); };
        button.Held += delegate { ++held; };
        touch.active = true;
    }

    static int Shots(AudioSource source, AudioClip clip)
    {
        float volume;
        return BenchHooks.CountOneShots(source, clip, out volume);
    }

    // "entry=<shown> scale=<x> busy=<flag> sounds=<press>/<release>/<click> held=<frames>".
    public static string State()
    {
        GameObject touch = BenchScene.Find("Touch");
        TouchButton button = touch.GetComponent<TouchButton>();
        AudioSource source = touch.audio;
        return "entry=" + button.shapeMesh.EntryIndex + " scale=" + touch.transform.LocalScale.x.ToString("0.###") +
               " busy=" + BenchText.Of(button.busy) + " sounds=" + Shots(source, pressClip) + "/" +
               Shots(source, releaseClip) + "/" + Shots(source, clickClip) + " held=" + held;
    }

    // Hides or shows the button with its object.
    public static void Show(bool shown) { BenchScene.Find("Touch").SetActiveRecursively(shown); }

    public static void SetSoundVolume(float volume) { GameState.soundVolume = volume; }

    // The volume scale of the last press sound still playing on the button's
    // source, 0 without any.
    public static float PressVolume()
    {
        float volume;
        BenchHooks.CountOneShots(BenchScene.Find("Touch").audio, pressClip, out volume);
        return volume;
    }

    // "<entries pressed/released/clicked> depth=<box depth>".
    public static string Woken()
    {
        TouchButton button = BenchScene.Find("Touch").GetComponent<TouchButton>();
        BoxCollider box = button.collider as BoxCollider;
        return button.pressedEntry + "/" + button.releasedEntry + "/" + button.clickedEntry + " depth=" +
               (box ? (box.Extents.z * 2.0f).ToString("0.###") : "none") + " camera=" + button.camera.name;
    }
}
