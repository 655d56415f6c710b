// Fixtures of the sprite clip record and library tests: a library of clips
// with repeated, differently cased and missing names, and the records'
// fields as text.
using OrvexEngine;

public static class ClipLibraryChecks
{
    static SpriteClipLibrary library;

    static SpriteClip Named(string name)
    {
        SpriteClip clip = new SpriteClip();
        clip.name = name;
        return clip;
    }

    // Clips "walk", "jump", "walk", a clip without a name, "Walk", "".
    public static void MakeLibrary()
    {
        library = BenchScene.Make("Clips").AddComponentOfType<SpriteClipLibrary>();
        library.clips = new SpriteClip[] { Named("walk"), Named("jump"), Named("walk"), Named(null), Named("Walk"),
                                           Named("") };
    }

    public static int Find(string name) { return library.FindClip(name); }

    // FindClip of the name in a library with an empty clip list, then in one
    // without a list: "<index> <index>".
    public static string FindWithoutClips(string name)
    {
        SpriteClipLibrary empty = BenchScene.Make("No Clips").AddComponentOfType<SpriteClipLibrary>();
        empty.clips = new SpriteClip[0];
        string found = empty.FindClip(name).ToString();
        empty.clips = null;
        return found + " " + empty.FindClip(name);
    }

    static string Fields(SpriteClipFrame frame)
    {
        return (frame.shapeSet ? frame.shapeSet.name : "none") + " \"" + frame.eventName + "\" " + frame.frameIndex +
               " " + BenchText.Of(frame.raisesEvent) + " " + frame.eventValue + " " + BenchText.Of(frame.eventNumber);
    }

    // A new frame's fields, then those of a new frame after CopyFrom of a
    // frame whose every field differs from the default.
    public static string CopiedFrame()
    {
        SpriteClipFrame original = new SpriteClipFrame();
        ShapeSet set = BenchSprites.MakeSet("Frame Set");
        set.name = "frames";
        original.shapeSet = set;
        original.eventName = "step";
        original.frameIndex = 7;
        original.raisesEvent = true;
        original.eventValue = -3;
        original.eventNumber = 2.5f;
        SpriteClipFrame copy = new SpriteClipFrame();
        string fresh = Fields(copy);
        copy.CopyFrom(original);
        return fresh + " / " + Fields(copy);
    }

    // A new clip's name, frame list, rate, loop start and wrap value.
    public static string NewClip()
    {
        SpriteClip clip = new SpriteClip();
        return "\"" + clip.name + "\" " + (clip.frames == null ? "none" : clip.frames.Length.ToString()) + " " +
               BenchText.Of(clip.framesPerSecond) + " " + clip.loopStart + " " + (int)clip.wrapMode;
    }
}
