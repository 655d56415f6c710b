using OrvexEngine;

// Destroys every listed object at start, in order; missing entries are
// skipped.
public class DestroyListed : MonoBehaviour
{
    public Object[] objects;

    void Start()
    {
        if (objects == null)
            return;
        foreach (Object listed in objects)
        {
            if (listed)
                Destroy(listed);
        }
    }
}
