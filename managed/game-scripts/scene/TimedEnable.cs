using System;
using OrvexEngine;

// One entry of a TimedEnabler: the behaviour enabled again once delay seconds
// of game time have passed since the enabler's first update.
[Serializable]
public class TimedEnable
{
    public Behaviour target;
    public float delay;
}
