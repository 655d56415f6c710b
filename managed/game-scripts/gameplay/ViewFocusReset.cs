using OrvexEngine;

// On the view focus object: opens the next frame's election after the offers
// of this one (the late update follows every Update).
public class ViewFocusReset : MonoBehaviour
{
    void LateUpdate() { ViewFocus.ResetPriority(); }
}
