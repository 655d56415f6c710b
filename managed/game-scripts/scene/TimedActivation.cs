using System;
using OrvexEngine;

// One entry of a TimedActivator: the object shown again once delay seconds
// of game time have passed since the activator's first update.
[Serializable]
public class TimedActivation
{
    public GameObject target;
    public float delay;
}
