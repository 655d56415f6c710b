// Fixtures of the animated sprite tests: one sprite with a clip library over
// two shape sets, and its state and listeners as text. Frame i of every clip
// shows entry i of set "A" when i is even and of set "B" when it is odd, so
// the text of what the sprite shows ("B3") names the clip's frame number.
using OrvexEngine;

public static class ClipChecks
{
    const int EntryCount = 8;

    static AnimatedShapeMesh sprite;
    static SpriteClipLibrary library;
    static ShapeSet evenSet;
    static ShapeSet oddSet;

    static ShapeSet MakeLetteredSet(string name)
    {
        ShapeEntry[] entries = new ShapeEntry[EntryCount];
        for (int index = 0; index < EntryCount; ++index)
            entries[index] = BenchSprites.Quad(name + index, 0.0f, 0.0f, 1.0f + index, 1.0f, BenchSprites.PanelTexels);
        ShapeSet set = BenchSprites.MakeSet("Set " + name, entries);
        set.name = name;
        return set;
    }

    // A sprite with an empty library, awake and started by the next frame;
    // its listeners journal "completed <index> <idle|playing>" (the state as
    // the listener finds it) and "event <clip> <number> <event name>".
    // Clip 0 is "idle", a loop of one frame, and clip 1 "walk", a loop of
    // four frames, both at 15 frames a second.
    public static void MakeSprite()
    {
        MakeSpriteWith(false, 0, false, false);
    }

    // The same with playOnStart, clipIndex and usesBoxCollider set before it
    // wakes, and, when fit is set, its size fitted to the screen of an
    // orthographic main camera of half height 2.5.
    public static void MakeStartingSprite(int clipIndex, bool fit, bool usesBox)
    {
        if (fit)
            BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        MakeSpriteWith(true, clipIndex, fit, usesBox);
    }

    static void MakeSpriteWith(bool playOnStart, int clipIndex, bool fit, bool usesBox)
    {
        evenSet = MakeLetteredSet("A");
        oddSet = MakeLetteredSet("B");
        sprite = BenchSprites.MakeSprite<AnimatedShapeMesh>("Clip Sprite", evenSet, Vector3.Zero);
        library = sprite.gameObject.AddComponentOfType<SpriteClipLibrary>();
        library.clips = new SpriteClip[0];
        sprite.clipLibrary = library;
        sprite.playOnStart = playOnStart;
        sprite.clipIndex = clipIndex;
        sprite.fitToScreen = fit;
        sprite.usesBoxCollider = usesBox;
        SetClip(0, "idle", 1, (int)SpriteClipWrap.Loop, 15.0f, 0);
        SetClip(1, "walk", 4, (int)SpriteClipWrap.Loop, 15.0f, 0);
        sprite.clipCompleted = Completed;
        sprite.frameEvent = FrameShown;
        BenchSprites.Wake(sprite);
    }

    static void Completed(AnimatedShapeMesh sender, int clipIndex)
    {
        Journal.Add("completed " + clipIndex + (sender.IsPlaying() ? " playing" : " idle"));
    }

    static void FrameShown(AnimatedShapeMesh sender, SpriteClip clip, SpriteClipFrame frame, int frameNumber)
    {
        Journal.Add("event " + clip.name + " " + frameNumber + " " + frame.eventName);
    }

    // Puts a clip of frameCount frames (none: no frame list) at index of the
    // library, growing its clip list.
    public static void SetClip(int index, string name, int frameCount, int wrap, float framesPerSecond, int loopStart)
    {
        if (index >= library.clips.Length)
        {
            SpriteClip[] grown = new SpriteClip[index + 1];
            library.clips.CopyTo(grown, 0);
            for (int slot = library.clips.Length; slot < grown.Length; ++slot)
                grown[slot] = new SpriteClip();
            library.clips = grown;
        }
        SpriteClip clip = new SpriteClip();
        clip.name = name;
        clip.framesPerSecond = framesPerSecond;
        clip.loopStart = loopStart;
        clip.wrapMode = (SpriteClipWrap)wrap;
        if (frameCount > 0)
        {
            clip.frames = new SpriteClipFrame[frameCount];
            for (int number = 0; number < frameCount; ++number)
            {
                SpriteClipFrame frame = new SpriteClipFrame();
                frame.shapeSet = number % 2 == 0 ? evenSet : oddSet;
                frame.frameIndex = number;
                clip.frames[number] = frame;
            }
        }
        library.clips[index] = clip;
    }

    // Frame number of clip index raises the frame event, named
    // "mark<number>".
    public static void Mark(int index, int number)
    {
        SpriteClipFrame frame = library.clips[index].frames[number];
        frame.raisesEvent = true;
        frame.eventName = "mark" + number;
    }

    public static void MarkAll(int index)
    {
        for (int number = 0; number < library.clips[index].FrameCount; ++number)
            Mark(index, number);
    }

    public static void Play(int index, float startTime) { sprite.Play(index, startTime); }

    public static void PlayIndex(int index) { sprite.Play(index); }

    public static void PlayName(string name) { sprite.Play(name); }

    public static void PlayNameFrom(string name, float startTime) { sprite.Play(name, startTime); }

    public static void PlayCurrent() { sprite.Play(); }

    public static void PlayCurrentFrom(float startTime) { sprite.Play(startTime); }

    public static void Stop() { sprite.Stop(); }

    public static void Pause() { sprite.Pause(); }

    public static void Resume() { sprite.Resume(); }

    public static void DropLibrary() { sprite.clipLibrary = null; }

    // The completion listener plays the clip at next (once) before it
    // journals.
    public static void ChainOnCompletion(int next)
    {
        sprite.clipCompleted = delegate(AnimatedShapeMesh sender, int clipIndex)
        {
            sprite.clipCompleted = Completed;
            sender.Play(next);
            Journal.Add("completed " + clipIndex + " then " + next);
        };
    }

    // What the sprite shows, "<set><entry>", in parentheses while idle.
    public static string Shown()
    {
        string shown = (sprite.shapeSet ? sprite.shapeSet.name : "none") + sprite.EntryIndex;
        return sprite.IsPlaying() ? shown : "(" + shown + ")";
    }

    // "<clip name or none> <clipIndex> <shownFrame>".
    public static string State()
    {
        SpriteClip clip = sprite.CurrentClip;
        return (clip != null ? clip.name : "none") + " " + sprite.clipIndex + " " + sprite.shownFrame;
    }

    public static string Size() { return BenchSprites.Points(new Vector3[] { sprite.Size }); }

    public static bool HasBoxCollider() { return sprite.GetComponent(typeof(BoxCollider)) != null; }

    // Plays the clip at index plays times and gives the distinct frames it
    // showed at play time in ascending order, then "idle" when the sprite
    // was idle after every play, else "playing".
    public static string RandomFrames(int index, int plays)
    {
        bool[] seen = new bool[EntryCount];
        bool alwaysIdle = true;
        for (int play = 0; play < plays; ++play)
        {
            sprite.Play(index);
            seen[sprite.EntryIndex] = true;
            alwaysIdle = alwaysIdle && !sprite.IsPlaying();
        }
        string text = "";
        for (int number = 0; number < EntryCount; ++number)
        {
            if (seen[number])
                text += number + " ";
        }
        return text + (alwaysIdle ? "idle" : "playing");
    }
}
