using OrvexEngine;

// Enables its behaviours when launchedObject is thrown; never disables them.
public class LaunchEnabler : MonoBehaviour
{
    public GameObject launchedObject;
    public Behaviour[] behaviours;

    void OnEnable() { Launcher.launched += OnBodyLaunched; }

    void OnDisable() { Launcher.launched -= OnBodyLaunched; }

    public void OnBodyLaunched(GameObject body)
    {
        if (body != launchedObject || behaviours == null)
            return;
        foreach (Behaviour behaviour in behaviours)
        {
            if (behaviour)
                behaviour.enabled = true;
        }
    }
}
