using OrvexEngine;

// A star: collected, it hides with its children; released, it shows again
// unless it was consumed. It listens to its own state from waking until it
// is destroyed, so that the hidden (inactive) star still hears its release.
public class HidingCollectable : CollectableBehaviour
{
    // Stays hidden after a release (a hit target used it up).
    public bool consumed;

    void Awake() { stateChanged += OnStateChanged; }

    void OnDestroy() { stateChanged -= OnStateChanged; }

    public void Consume() { consumed = true; }

    void OnStateChanged(CollectableBehaviour sender, bool state)
    {
        if (state)
            gameObject.SetActiveRecursively(false);
        else if (!consumed)
            gameObject.SetActiveRecursively(true);
    }
}
