using OrvexEngine;

// Deactivates target (its own object unless set otherwise) at start: with
// its children when recursive, else only its own active flag.
public class HideOnStart : MonoBehaviour
{
    public GameObject target;
    public bool recursive;

    void Reset() { target = gameObject; }

    void Start()
    {
        GameObject hidden = target ? target : gameObject;
        if (recursive)
            hidden.SetActiveRecursively(false);
        else
            hidden.active = false;
    }
}
