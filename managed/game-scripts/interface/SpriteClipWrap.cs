// How a sprite clip continues once it has shown its frames; the values are
// stored in the scenes as 32-bit integers. AnimatedShapeMesh turns a clip
// time into the frame each value gives.
public enum SpriteClipWrap
{
    // Frame = clip time modulo the frame count.
    Loop = 0,
    // The frames before the clip's loopStart once, then loopStart to the last
    // frame over and over.
    LoopFrom = 1,
    // Every frame once; the clip ends after its last frame.
    Once = 2,
    // Forward and back: a period of 2 × count − 2 frames.
    PingPong = 3,
    // One frame chosen at random (never the last), then the clip stops.
    RandomFrame = 4,
    // A random first frame (never the last), then a loop as Loop.
    RandomLoop = 5,
    // The first frame, then the clip stops.
    Single = 6,
}
