using System;

// A named sequence of shape-set frames played by an animated sprite
// (AnimatedShapeMesh): the frames in play order, the rate the clip time
// advances at, the first frame of the looped section and the wrap mode.
//
// The fields are the serialized form the game's scenes are written against:
// their order, types and defaults stay as they are.
[Serializable]
public class SpriteClip
{
    // The name of a clip the scene did not name.
    public const string DefaultName = "Unnamed Clip";

    // The key SpriteClipLibrary.FindClip matches (ordinal).
    public string name = DefaultName;
    public SpriteClipFrame[] frames;
    // Frames of the clip shown per second of game time.
    public float framesPerSecond = 30.0f;
    // The first frame of the looped section of a LoopFrom clip.
    public int loopStart;
    public SpriteClipWrap wrapMode = SpriteClipWrap.Loop;

    // The number of frames; 0 without a frame list.
    public int FrameCount
    {
        get { return frames != null ? frames.Length : 0; }
    }
}
