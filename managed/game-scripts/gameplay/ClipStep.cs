using System;

// The clip (an index of the animated shape mesh) for one count.
[Serializable]
public class ClipStep
{
    public int key;
    public int clip;
}
