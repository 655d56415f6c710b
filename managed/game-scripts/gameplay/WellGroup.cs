using System;

// A group of conditions that a goal-group check wants met together.
[Serializable]
public class WellGroup
{
    public WellCondition[] conditions;
}
