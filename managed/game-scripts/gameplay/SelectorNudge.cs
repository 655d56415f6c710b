using OrvexEngine;

// Every interval seconds, from the first interval on, hands value to the
// in-level bar's body-type selector.
public class SelectorNudge : MonoBehaviour
{
    const string NudgeMethod = "Nudge";

    // Seconds between nudges, and before the first.
    public float interval = 5.0f;
    public float value = 1.0f;

    void Start() { InvokeRepeating(NudgeMethod, interval, interval); }

    void OnDisable() { CancelInvoke(); }

    public void Nudge() { HudBar.SendToSelector(value); }
}
