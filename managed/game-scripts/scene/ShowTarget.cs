using OrvexEngine;

// Activates target at start: with its children when recursive, else only
// its own active flag.
public class ShowTarget : MonoBehaviour
{
    public GameObject target;
    public bool recursive;

    void Start()
    {
        if (!target)
            return;
        if (recursive)
            target.SetActiveRecursively(true);
        else
            target.active = true;
    }
}
