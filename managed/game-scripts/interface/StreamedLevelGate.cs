using OrvexEngine;

// On start shows its object and children when the streamed level can be
// loaded, else hides them; its own flag ends up set either way.
public class StreamedLevelGate : MonoBehaviour
{
    public string levelName;

    void Start()
    {
        gameObject.SetActiveRecursively(Application.CanStreamedLevelBeLoaded(levelName));
        gameObject.active = true;
    }
}
