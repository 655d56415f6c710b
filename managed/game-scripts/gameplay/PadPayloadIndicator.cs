using OrvexEngine;

// Shows target while the current pad's collector holds a counted item (a
// HidingCollectable); hidden at each throw, and looked at again when a pad
// becomes current or a thrown body ends.
public class PadPayloadIndicator : MonoBehaviour
{
    public GameObject target;

    void OnEnable()
    {
        Show(false);
        LaunchPad.padChanged += Refresh;
        Launcher.launched += Hide;
        LaunchedBody.bodyDestroyed += RefreshCurrent;
    }

    void OnDisable()
    {
        LaunchPad.padChanged -= Refresh;
        Launcher.launched -= Hide;
        LaunchedBody.bodyDestroyed -= RefreshCurrent;
        Show(false);
    }

    // The argument is not used: the current pad is looked at.
    public void Refresh(LaunchPad pad)
    {
        LaunchPad current = LaunchPad.current;
        if (!current)
            return;
        Collector collector = current.GetComponent<Collector>();
        Show(collector && collector.GetItems<HidingCollectable>().Length > 0);
    }

    public void Hide(GameObject body) { Show(false); }

    public void RefreshCurrent(LaunchedBody source) { Refresh(LaunchPad.current); }

    public void Show(bool value)
    {
        if (target)
            target.SetActiveRecursively(value);
    }
}
