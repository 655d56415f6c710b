using System;
using OrvexEngine;

// Mirrors a stepped well's lock: its objects are active (with their children)
// and its behaviours enabled exactly while the well is locked. It follows the
// static lockChanged of every stepped well from start until it is destroyed,
// answering only its own well, so it keeps following while it hides its own
// object.
public class WellLockIndicator : MonoBehaviour
{
    // The well mirrored.
    public SteppedWell well;
    // Active while the well is locked.
    public GameObject[] objects;
    // Enabled while the well is locked.
    public Behaviour[] behaviours;

    void Start()
    {
        OnLockChanged(well, EventArgs.Empty);
        SteppedWell.lockChanged += OnLockChanged;
    }

    void OnDestroy() { SteppedWell.lockChanged -= OnLockChanged; }

    public void OnLockChanged(object sender, EventArgs args)
    {
        if (!object.ReferenceEquals(sender, well) || !well)
            return;
        bool locked = well.locked;
        if (objects != null)
        {
            foreach (GameObject shown in objects)
            {
                if (shown)
                    shown.SetActiveRecursively(locked);
            }
        }
        if (behaviours != null)
        {
            foreach (Behaviour behaviour in behaviours)
            {
                if (behaviour)
                    behaviour.enabled = locked;
            }
        }
    }
}
