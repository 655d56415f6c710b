using System;

// The subscription of a counter's listeners while they are enabled. A
// listener's counter is required: without one (missing from the object, or
// destroyed) it hears nothing.
public static class CounterListening
{
    public static void Subscribe(HitCounter counter, Action<int> handler)
    {
        if (counter)
            counter.AddValueChanged(handler);
    }

    // A new delegate for the same handler and object removes the earlier one.
    public static void Unsubscribe(HitCounter counter, Action<int> handler)
    {
        if (counter)
            counter.RemoveValueChanged(handler);
    }
}
