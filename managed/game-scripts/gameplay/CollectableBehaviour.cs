using System;
using OrvexEngine;

// A collectable component: it keeps whether it is collected and announces
// each change of that state. Being taken collects it, being let go uncollects
// it; a redirect means nothing to it. Derived items override the three
// operations (the slot order of the interface is kept).
public class CollectableBehaviour : MonoBehaviour, Collectable
{
    public bool collected;

    Action<CollectableBehaviour, bool> stateChangedHandlers;

    // Raised with this item and the new state whenever collected changes.
    public event Action<CollectableBehaviour, bool> stateChanged
    {
        add { stateChangedHandlers += value; }
        remove { stateChangedHandlers -= value; }
    }

    public virtual void OnCollected(Collector collector) { SetCollected(true); }

    public virtual void OnReleased(Collector collector) { SetCollected(false); }

    public virtual void OnRedirected(Collector collector) {}

    public bool IsCollected() { return collected; }

    // Nothing when the state is already v.
    public void SetCollected(bool v)
    {
        if (v == collected)
            return;
        collected = v;
        Action<CollectableBehaviour, bool> handlers = stateChangedHandlers;
        if (handlers != null)
            handlers(this, v);
    }
}
