using System.Collections.Generic;
using OrvexEngine;

// Disables its entries' behaviours at start and enables each again once its
// delay has passed, counted in game time from the first update (the timer
// stops while the time scale is 0). A due behaviour that something else
// disabled is enabled again on the next frame while the enabler runs; once
// every entry is due the enabler disables itself.
public class TimedEnabler : MonoBehaviour
{
    public List<TimedEnable> entries = new List<TimedEnable>();
    public float elapsed;

    void Start()
    {
        foreach (TimedEnable entry in entries)
        {
            if (entry.target)
                entry.target.enabled = false;
        }
    }

    void Update()
    {
        elapsed += Time.deltaTime;
        bool allDone = true;
        foreach (TimedEnable entry in entries)
        {
            if (elapsed < entry.delay)
                allDone = false;
            else if (entry.target && !entry.target.enabled)
                entry.target.enabled = true;
        }
        if (allDone)
            enabled = false;
    }
}
