using System;

// One condition of a goal group: the well stands at one of the keys.
[Serializable]
public class WellCondition
{
    public SteppedWell well;
    public int[] keys;
}
