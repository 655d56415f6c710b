using OrvexEngine;

// Destroys its object delay seconds after start; with detachChildren its
// children are released to the scene root first and live on.
public class DelayedSelfDestroy : MonoBehaviour
{
    // The scheduled method, by its name.
    const string DestroyNowMethod = "DestroyNow";

    public float delay = 1.0f;
    public bool detachChildren;

    void Start() { Invoke(DestroyNowMethod, delay); }

    public void DestroyNow()
    {
        if (detachChildren)
            transform.DetachChildren();
        DestroyObject(gameObject);
    }
}
