using OrvexEngine;

// Feeds the bodies that collide with its object into a stepped well: a body
// with a well of its own (its charge) hits the well and is destroyed.
public class WellHitRelay : MonoBehaviour
{
    // The well fed.
    public SteppedWell well;

    void OnCollisionEnter(Collision collision)
    {
        if (!well || collision == null)
            return;
        GameObject other = collision.gameObject;
        if (!other)
            return;
        ForceWell body = other.GetComponent(typeof(ForceWell)) as ForceWell;
        if (!body)
            return;
        well.OnBodyHit(body);
        Destroy(other);
    }
}
