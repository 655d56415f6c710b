using OrvexEngine;

// Shows its objects and enables its behaviours while the launcher's
// selected body type is bodyType; hides and disables them otherwise.
public class BodyTypeIndicator : MonoBehaviour
{
    const string RefreshMethod = "Refresh";

    // The launcher's body type (an entry of Launcher.bodyTypes) it stands for.
    public Component bodyType;
    public GameObject[] objects;
    public Behaviour[] behaviours;

    // The refresh waits a frame: the launcher sets itself up first.
    void OnEnable()
    {
        Launcher.bodyTypeChanged += ShowFor;
        Invoke(RefreshMethod, 0.0f);
    }

    void OnDisable() { Launcher.bodyTypeChanged -= ShowFor; }

    public void Refresh()
    {
        Launcher launcher = GameState.launcher;
        if (gameObject.active && enabled && launcher)
            ShowFor(launcher.CurrentBodyType());
    }

    public void ShowFor(Component prefab)
    {
        bool match = prefab == bodyType;
        if (objects != null)
        {
            foreach (GameObject shown in objects)
            {
                if (shown)
                    shown.SetActiveRecursively(match);
            }
        }
        if (behaviours != null)
        {
            foreach (Behaviour behaviour in behaviours)
            {
                if (behaviour)
                    behaviour.enabled = match;
            }
        }
    }
}
