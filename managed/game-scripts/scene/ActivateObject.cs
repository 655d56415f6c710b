using OrvexEngine;

// Activates target with its children at start.
public class ActivateObject : MonoBehaviour
{
    public GameObject target;

    void Start()
    {
        if (target)
            target.SetActiveRecursively(true);
    }
}
