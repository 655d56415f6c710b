using OrvexEngine;

// Lets the collector's items go when this object is destroyed (a lost body's
// stars show again). A level unload releases nothing: Collector.ReleaseAll
// does nothing while a scene is loading.
public class CollectorClear : MonoBehaviour
{
    // The Collector of this object, found when it wakes; can be replaced.
    public Collector collector;

    void Awake() { collector = GetComponent(typeof(Collector)) as Collector; }

    void OnDestroy()
    {
        if (collector)
            collector.ReleaseAll();
    }
}
