using OrvexEngine;

// Keeps other objects in its own object's active state: when it starts, is
// enabled and is disabled, each target's own active flag takes this object's
// flag as the engine reports it at that moment. The targets' children keep
// their own flags.
public class ActiveStateMirror : MonoBehaviour
{
    // The mirrored objects, in the order they are set.
    public GameObject[] targets;

    void Start() { Mirror(); }

    void OnEnable() { Mirror(); }

    void OnDisable() { Mirror(); }

    public void Mirror()
    {
        if (targets == null)
            return;
        bool active = gameObject.active;
        foreach (GameObject target in targets)
        {
            if (target)
                target.active = active;
        }
    }
}
