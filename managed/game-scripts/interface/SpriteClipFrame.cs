using System;

// One frame of a sprite clip: an entry of a shape set (a clip may switch sets
// between frames) and, when raisesEvent is set, the values handed with the
// whole record to the animated sprite's frame event. The sprite itself reads
// only the set, the index and the flag.
//
// The fields are the serialized form the game's scenes are written against:
// their order, types and defaults stay as they are.
[Serializable]
public class SpriteClipFrame
{
    // The set the frame comes from.
    public ShapeSet shapeSet;
    // A text carried to the frame event's listener.
    public string eventName = string.Empty;
    // The entry of shapeSet shown (clamped into its entries when shown).
    public int frameIndex;
    // Showing this frame raises the animated sprite's frame event.
    public bool raisesEvent;
    // An integer and a number carried to the frame event's listener.
    public int eventValue;
    public float eventNumber;

    // Makes this record a copy of other, field by field.
    public void CopyFrom(SpriteClipFrame other)
    {
        if (other == null)
            throw new ArgumentNullException("other", "A sprite clip frame copies from another frame, not from none.");
        shapeSet = other.shapeSet;
        frameIndex = other.frameIndex;
        raisesEvent = other.raisesEvent;
        eventName = other.eventName;
        eventValue = other.eventValue;
        eventNumber = other.eventNumber;
    }
}
