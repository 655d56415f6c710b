using System.Collections.Generic;
using OrvexEngine;

// Hides its entries' objects (with their children) at start and shows each
// again once its delay has passed, counted in game time from the first
// update: the timer stops while the time scale is 0. A due object that
// something else hid comes back on the next frame while the activator runs;
// once every entry is due the activator disables itself (enabled again, it
// goes on from its elapsed time).
public class TimedActivator : MonoBehaviour
{
    public List<TimedActivation> entries = new List<TimedActivation>();
    public float elapsed;

    void Start()
    {
        foreach (TimedActivation entry in entries)
        {
            if (entry.target)
                entry.target.SetActiveRecursively(false);
        }
    }

    void Update()
    {
        elapsed += Time.deltaTime;
        bool allDone = true;
        foreach (TimedActivation entry in entries)
        {
            if (elapsed < entry.delay)
                allDone = false;
            else if (entry.target && !entry.target.active)
                entry.target.SetActiveRecursively(true);
        }
        if (allDone)
            enabled = false;
    }
}
