using System;

// One step a stepped well can take: its key, the strengths it gives the well
// and the radius of the well's range while it is active.
[Serializable]
public class WellStep
{
    public int key;
    public float strengthAtOuter;
    public float strengthAtInner;
    // The range sphere collider's own (unscaled) radius.
    public float radius;
}
