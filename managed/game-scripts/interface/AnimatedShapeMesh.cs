using System;
using OrvexEngine;

// A sprite that plays clips of shape-set frames: each frame of the engine it
// advances the clip time of the playing clip (clipLibrary's clip), picks the
// frame the clip's wrap mode gives and shows it by switching the shape set
// and entry it draws (SetShapeSet). A listener is told when a marked frame is
// shown (frameEvent) and when a clip ends or cannot be played
// (clipCompleted).
//
// Clip time is counted in frames of the clip: it advances by the frame time
// times the clip's framesPerSecond, and its integer part (truncated toward 0)
// is the frame number the wrap mode turns into a frame. Start times given to
// Play are in frames too.
//
// Idle (currentClip none) or playing. Play moves to playing, except for the
// random-frame and single modes, which show one frame and stay idle without a
// completion call; a once clip returns to idle after its last frame with a
// completion call; Stop returns to idle silently; a clip that cannot be
// played returns to idle with a completion call. The sprite settles its own
// state before it calls a listener, so a listener may play another clip from
// either call.
//
// The render mesh is built when the atlas mesh wakes (AtlasShapeMesh.Awake);
// Start here fits the size to the screen (ShapeMesh.Start) before the first
// clip plays.
public class AnimatedShapeMesh : AtlasShapeMesh
{
    // Told when a clip ends (a once clip after its last frame) or cannot be
    // played (an index outside the library, no library, a clip without
    // frames), with the index it was asked to play.
    public delegate void ClipCompletedHandler(AnimatedShapeMesh sender, int clipIndex);

    // Told when a frame marked raisesEvent is shown, with the clip, the frame
    // record and its number in the clip.
    public delegate void ClipFrameEventHandler(AnimatedShapeMesh sender, SpriteClip clip, SpriteClipFrame frame,
                                               int frameNumber);

    // Where clips are looked up.
    public SpriteClipLibrary clipLibrary;
    // The clip being played; none while idle.
    [NonSerialized] public SpriteClip currentClip;
    // The one listener of each kind, assigned by the listener itself.
    [NonSerialized] public ClipCompletedHandler clipCompleted;
    [NonSerialized] public ClipFrameEventHandler frameEvent;
    // The clip Start plays; afterwards the index Play was last asked for.
    public int clipIndex;
    // Start plays clipIndex.
    public bool playOnStart;
    // While set, the clip time stands still; the state stays as it is.
    [NonSerialized] public bool paused;
    // UsesBoxCollider's answer: the object gets a box collider whatever the
    // entry's collision kind (unless it has a mesh collider).
    public bool usesBoxCollider;
    // The position in the playing clip, in frames.
    [NonSerialized] public float clipTime;
    // The frame number of currentClip last shown; −1 for none.
    [NonSerialized] public int shownFrame = -1;

    // A once clip started at or past its end starts this many frames before
    // its end: it shows its last frame and ends at the first update that
    // passes the end.
    const float OnceEndLead = 0.1f;

    public override bool UsesBoxCollider() { return usesBoxCollider; }

    protected override void Start()
    {
        base.Start();
        if (playOnStart)
            Play(clipIndex);
    }

    void Update()
    {
        SpriteClip clip = currentClip;
        if (paused || clip == null || clip.FrameCount == 0)
            return;
        clipTime += Time.deltaTime * clip.framesPerSecond;
        int count = clip.FrameCount;
        int frame = FrameNumber();
        if (clip.wrapMode == SpriteClipWrap.Once && frame >= count)
        {
            currentClip = null;
            CompleteClip();
            return;
        }
        ShowClipFrame(FrameForNumber(clip, frame));
    }

    // Plays clipIndex from its start.
    public void Play() { Play(clipIndex, 0.0f); }

    // Plays clipIndex from the start time (in frames).
    public void Play(float startTime) { Play(clipIndex, startTime); }

    // Plays the clip at index from its start.
    public void Play(int index) { Play(index, 0.0f); }

    // Plays the library's first clip of the name from its start; a name no
    // clip has completes at once with index −1.
    public void Play(string name) { Play(GetClipIndex(name), 0.0f); }

    public void Play(string name, float startTime) { Play(GetClipIndex(name), startTime); }

    // Plays the clip at index from the start time (in frames; a negative
    // one, or not a number, starts at 0). An index outside the library, no
    // library, or a clip without frames completes at once with that index
    // and leaves the sprite idle.
    public void Play(int index, float startTime)
    {
        clipIndex = index;
        SpriteClip clip = clipLibrary ? clipLibrary.ClipAt(index) : null;
        if (clip == null || clip.FrameCount == 0)
        {
            currentClip = null;
            CompleteClip();
            return;
        }
        currentClip = clip;
        int count = clip.FrameCount;
        switch (clip.wrapMode)
        {
        case SpriteClipWrap.Single:
            ShowOneFrameAndStop(clip, 0);
            break;
        case SpriteClipWrap.RandomFrame:
            ShowOneFrameAndStop(clip, RandomFrame(count));
            break;
        case SpriteClipWrap.RandomLoop:
        {
            // The loop goes on from frame k: the time is at k and frame k
            // counts as shown, so the first update neither shows nor reports
            // it again.
            int start = RandomFrame(count);
            clipTime = start;
            shownFrame = start;
            ShowFrame(clip, start);
            break;
        }
        default:
            clipTime = startTime > 0.0f ? startTime : 0.0f;
            shownFrame = -1;
            if (clip.wrapMode == SpriteClipWrap.Once && clipTime >= count)
            {
                clipTime = count - OnceEndLead;
                ShowClipFrame(count - 1);
            }
            break;
        }
    }

    // The index of the library's first clip of the name; −1 without a
    // library or for a name no clip has.
    public int GetClipIndex(string name) { return clipLibrary ? clipLibrary.FindClip(name) : -1; }

    // Idle at once, without a completion call.
    public void Stop() { currentClip = null; }

    public bool IsPlaying() { return currentClip != null; }

    public SpriteClip CurrentClip
    {
        get { return currentClip; }
    }

    public void Pause() { paused = true; }

    public void Resume() { paused = false; }

    // Shows frame number of the playing clip unless it is the one shown, and
    // reports it when it is marked.
    void ShowClipFrame(int number)
    {
        if (number == shownFrame)
            return;
        shownFrame = number;
        ShowFrame(currentClip, number);
    }

    // Shows frame number of the clip (SetShapeSet clamps its entry index into
    // the set) and, for a marked frame, tells the frame-event listener.
    void ShowFrame(SpriteClip clip, int number)
    {
        SpriteClipFrame frame = clip.frames[number];
        if (frame == null)
            return;
        SetShapeSet(frame.shapeSet, frame.frameIndex);
        if (frame.raisesEvent && frameEvent != null)
            frameEvent(this, clip, frame, number);
    }

    // The random-frame and single modes: the sprite is idle before the frame
    // is shown and reported.
    void ShowOneFrameAndStop(SpriteClip clip, int number)
    {
        currentClip = null;
        shownFrame = -1;
        ShowFrame(clip, number);
    }

    void CompleteClip()
    {
        shownFrame = -1;
        if (clipCompleted != null)
            clipCompleted(this, clipIndex);
    }

    // A frame from 0 to count − 2 (0 for one or two frames): the random
    // modes never start on the last frame.
    static int RandomFrame(int count) { return OrvexEngine.Random.Range(0, count - 1); }

    // The integer part of the clip time, truncated toward 0; below 0 (a clip
    // played backwards) counts as 0.
    int FrameNumber()
    {
        int number = (int)clipTime;
        return number > 0 ? number : 0;
    }

    // The frame the clip's wrap mode shows at frame number f of the clip
    // time (f ≥ 0; below the frame count for a once clip). A ping-pong clip
    // of one frame, and a loop-from clip whose loop start is not inside its
    // frames, play as a plain loop; so does a mode without a rule of its own.
    static int FrameForNumber(SpriteClip clip, int number)
    {
        int count = clip.FrameCount;
        switch (clip.wrapMode)
        {
        case SpriteClipWrap.Once:
            return number;
        case SpriteClipWrap.LoopFrom:
        {
            int loopStart = clip.loopStart;
            if (loopStart <= 0 || loopStart >= count)
                break;
            return number < loopStart ? number : loopStart + (number - loopStart) % (count - loopStart);
        }
        case SpriteClipWrap.PingPong:
        {
            if (count < 2)
                break;
            int phase = number % (2 * count - 2);
            return phase < count ? phase : (count - 2) - (phase - count);
        }
        }
        return number % count;
    }
}
