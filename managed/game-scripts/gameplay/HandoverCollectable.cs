using OrvexEngine;

// An item that is passed on: collected, it hides with its children; released,
// it goes on to nextCollector (hidden and collected, without that collector's
// accept test) when there is one, else it becomes uncollected and shows
// again. A redirect names the next collector.
public class HandoverCollectable : CollectableBehaviour
{
    public Collector nextCollector;

    public override void OnCollected(Collector collector)
    {
        SetCollected(true);
        gameObject.SetActiveRecursively(false);
    }

    public override void OnReleased(Collector collector)
    {
        if (nextCollector)
        {
            nextCollector.Add(this);
            return;
        }
        SetCollected(false);
        gameObject.SetActiveRecursively(true);
    }

    public override void OnRedirected(Collector collector) { nextCollector = collector; }
}
