using OrvexEngine;

// The transform the level's camera follows: each frame the highest priority
// offered wins, the earlier of equal offers staying. The camera rig reads the
// target and then calls Reset, so the next frame's offers start afresh; the
// target itself stays until a later offer replaces it.
public static class FollowTargetRegistry
{
    static int bestPriority = -1;
    static Transform bestTarget;

    public static void Offer(int priority, Transform target)
    {
        if (bestPriority >= priority)
            return;
        bestPriority = priority;
        bestTarget = target;
    }

    public static Transform Target
    {
        get { return bestTarget; }
        set { bestTarget = value; }
    }

    public static void Reset()
    {
        bestPriority = -1;
    }
}
