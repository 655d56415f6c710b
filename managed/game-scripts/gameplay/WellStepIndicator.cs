using System;
using OrvexEngine;

// Shows its object while a stepped well stands at one of the keys, and hides
// it otherwise. It subscribes at start and unsubscribes when destroyed, so it
// keeps following the well while its own object is hidden.
public class WellStepIndicator : MonoBehaviour
{
    // The well followed.
    public SteppedWell well;
    // The keys at which the object is shown.
    public int[] keys;
    // Show and hide the object with its children, else its own flag alone.
    public bool recursive = true;

    void Start()
    {
        if (!well)
            return;
        Refresh(well.currentStep);
        well.stepChanged += Refresh;
    }

    void OnDestroy()
    {
        if (well)
            well.stepChanged -= Refresh;
    }

    public void Refresh(int key)
    {
        bool shown = keys != null && Array.IndexOf(keys, key) >= 0;
        if (recursive)
            gameObject.SetActiveRecursively(shown);
        else
            gameObject.active = shown;
    }
}
