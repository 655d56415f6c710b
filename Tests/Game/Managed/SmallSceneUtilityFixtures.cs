// Fixtures of the small scene utilities' tests: jingle players and scaled
// sounds on sources of the music fixtures' clips (MusicScenes), the active
// state mirror with its targets and their children, self-destruct timers and
// the reference size holder.
using OrvexEngine;

public static class UtilityScenes
{
    // A jingle player with its defaults on a source of the jingle; it starts
    // in the next frame. Returns its fade time and duck level.
    public static string Jingle(string objectName)
    {
        AudioSource source = MusicScenes.Source(objectName, "Jingle");
        JinglePlayer player = source.gameObject.AddComponentOfType(typeof(JinglePlayer)) as JinglePlayer;
        return "fade=" + BenchText.Of(player.fadeTime) + " duck=" + BenchText.Of(player.duckLevel);
    }

    // A scaled sound on a source of the jingle at the volume (set before the
    // sound wakes); it starts in the next frame.
    public static void ScaledSound(string objectName, float sourceVolume, bool isMusic)
    {
        AudioSource source = MusicScenes.Source(objectName, "Jingle");
        source.volume = sourceVolume;
        VolumeScaledSound sound = source.gameObject.AddComponentOfType(typeof(VolumeScaledSound)) as VolumeScaledSound;
        sound.isMusic = isMusic;
    }

    // The mirror on "Mirror" with the targets "First Target" (its child
    // "First Child" inactive) and "Second Target" (its child "Second Child"
    // active), all targets inactive before the mirror wakes.
    public static void Mirror()
    {
        GameObject mirror = BenchScene.MakeInactive("Mirror");
        GameObject first = BenchScene.MakeInactive("First Target");
        BenchScene.MakeChild("First Child", first).active = false;
        GameObject second = BenchScene.MakeInactive("Second Target");
        BenchScene.MakeChild("Second Child", second);
        ActiveStateMirror component = mirror.AddComponentOfType(typeof(ActiveStateMirror)) as ActiveStateMirror;
        component.targets = new GameObject[] { first, second };
        mirror.active = true;
    }

    public static void SetActive(string objectName, bool active) { BenchScene.Find(objectName).active = active; }

    public static void SetMirrorEnabled(bool enabled)
    {
        (BenchScene.Find("Mirror").GetComponent(typeof(ActiveStateMirror)) as Behaviour).enabled = enabled;
    }

    // The own active flags of the mirror's targets and their children.
    public static string Mirrored()
    {
        string text = "";
        foreach (string name in new string[] { "First Target", "First Child", "Second Target", "Second Child" })
            text += (text.Length == 0 ? "" : " ") + name + "=" + BenchScene.Active(name);
        return text;
    }

    // A self-destruct timer whose lifetime is frames times the last frame's
    // time.
    public static void SelfDestruct(string objectName, float frames)
    {
        TimedSelfDestruct timer =
            BenchScene.Make(objectName).AddComponentOfType(typeof(TimedSelfDestruct)) as TimedSelfDestruct;
        timer.lifetime = frames * Time.deltaTime;
    }

    // A new holder's values.
    public static string HolderPresets()
    {
        ReferenceSizeHolder holder =
            BenchScene.Make("Holder").AddComponentOfType(typeof(ReferenceSizeHolder)) as ReferenceSizeHolder;
        return "label=" + (holder.label ?? "none") + " camera=" + (holder.viewCamera ? "set" : "none") +
               " anchor=" + (holder.anchor ? "set" : "none") + " offset=" + BenchText.Of(holder.offset) +
               " size=" + BenchText.Of(holder.size.x) + "," + BenchText.Of(holder.size.y) +
               " fit=" + BenchText.Of(holder.fitToScreen) + " targetPixels=" + holder.targetPixels +
               " unitScale=" + BenchText.Of(holder.unitScale) + " pixelStep=" + holder.pixelStep +
               " scale=" + BenchText.Of(holder.minimumScale) + ".." + BenchText.Of(holder.maximumScale);
    }
}
