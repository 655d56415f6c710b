using System.Collections.Generic;

// The state of one prediction of the aim line: the thrown body's own well
// (its charge and radius) and one sample per well that takes part, in the
// order of the aim line's fields. Reused for every prediction.
public class AimSimulation
{
    const int SampleCapacity = 20;

    // The body prefab's own well; none when the prefab has none.
    public ForceWell body;
    // One per field of the prediction, same order; grown only when more
    // fields take part than ever before.
    public List<AimFieldSample> samples = new List<AimFieldSample>(SampleCapacity);
    // The body's charge: its own well's strengthAtOuter (only the sign
    // counts), 0 without one.
    public float charge;
    // World units: the body's own well's OuterRadius, 0 without one.
    public float radius;
}
