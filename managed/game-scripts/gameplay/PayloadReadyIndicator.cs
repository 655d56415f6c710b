using System;
using OrvexEngine;

// Shows target, with its children, once the collector on its own object
// holds a counted item (a HidingCollectable); it never hides it again.
public class PayloadReadyIndicator : MonoBehaviour
{
    // The collector on its own object (found when it wakes).
    public Collector payload;
    public GameObject target;

    void Awake() { payload = GetComponent<Collector>(); }

    void OnEnable()
    {
        if (target)
            target.SetActiveRecursively(false);
        OnPayloadChanged(payload, EventArgs.Empty);
        if (payload)
            payload.changed += OnPayloadChanged;
    }

    void OnDisable()
    {
        if (payload)
            payload.changed -= OnPayloadChanged;
    }

    public void OnPayloadChanged(object sender, EventArgs arguments)
    {
        if (payload && target && payload.GetItems<HidingCollectable>().Length > 0)
            target.SetActiveRecursively(true);
    }
}
