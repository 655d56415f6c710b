using OrvexEngine;

// Enables its behaviours when launchedObject is thrown; never disables them.
// The launcher throws copies of its body types, so launchedObject may also
// name a body type: a throw while the running level's launcher has it
// selected counts as well.
public class LaunchEnabler : MonoBehaviour
{
    public GameObject launchedObject;
    public Behaviour[] behaviours;

    void OnEnable() { Launcher.launched += OnBodyLaunched; }

    void OnDisable() { Launcher.launched -= OnBodyLaunched; }

    public void OnBodyLaunched(GameObject body)
    {
        if (!IsLaunchedObject(body) || behaviours == null)
            return;
        foreach (Behaviour behaviour in behaviours)
        {
            if (behaviour)
                behaviour.enabled = true;
        }
    }

    // The body itself, or a copy of the body type the launcher has selected.
    bool IsLaunchedObject(GameObject body)
    {
        if (body == launchedObject)
            return true;
        if (!body || !launchedObject)
            return false;
        Launcher launcher = GameState.launcher;
        Component bodyType = launcher ? launcher.CurrentBodyType() : null;
        return bodyType && bodyType.gameObject == launchedObject;
    }
}
