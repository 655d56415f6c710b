using OrvexEngine;

// On a thrown body: every collectable whose object the body's trigger contact
// reaches is offered to the collector (Collector.TryAdd).
public class CollectorTrigger : MonoBehaviour
{
    // The Collector of this object, found when it wakes; can be replaced.
    public Collector collector;

    void Awake() { collector = GetComponent(typeof(Collector)) as Collector; }

    void OnTriggerEnter(Collider other)
    {
        if (!other || !collector)
            return;
        CollectableBehaviour item = other.gameObject.GetComponent(typeof(CollectableBehaviour)) as CollectableBehaviour;
        if (item)
            collector.TryAdd(item);
    }
}
