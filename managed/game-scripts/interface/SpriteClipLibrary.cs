using System;
using OrvexEngine;

// The clips of an object, set in the scene and looked up by index or by name
// by the object's animated sprite (AnimatedShapeMesh).
public class SpriteClipLibrary : MonoBehaviour
{
    public SpriteClip[] clips;

    // The number of clips; 0 without a clip list.
    public int ClipCount
    {
        get { return clips != null ? clips.Length : 0; }
    }

    // The index of the first clip whose name equals text (ordinal; none
    // matches a clip whose name is none); −1 when no clip has it.
    public int FindClip(string text)
    {
        for (int index = 0; index < ClipCount; ++index)
        {
            SpriteClip clip = clips[index];
            if (clip != null && string.Equals(clip.name, text, StringComparison.Ordinal))
                return index;
        }
        return -1;
    }

    // The clip at index; none for an index outside the clips.
    public SpriteClip ClipAt(int index)
    {
        return index >= 0 && index < ClipCount ? clips[index] : null;
    }
}
