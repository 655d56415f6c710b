using OrvexEngine;

// Offers target (its own transform when unset) to the follow-target registry
// every frame, in the update, so before the camera rig reads the registry in
// the late update.
public class FollowTargetCandidate : MonoBehaviour
{
    public Transform target;
    public int priority;

    void Start()
    {
        if (target == null)
            target = transform;
    }

    void Update()
    {
        FollowTargetRegistry.Offer(priority, target);
    }
}
