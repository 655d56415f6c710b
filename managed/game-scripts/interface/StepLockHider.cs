using OrvexEngine;

// Shows its object and children only while the step lock is off; the object
// itself stays active.
public class StepLockHider : MonoBehaviour
{
    void Start()
    {
        gameObject.SetActiveRecursively(!GameState.inputLocked);
        gameObject.active = true;
    }
}
