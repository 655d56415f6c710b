using OrvexEngine;

// At start removes the objects set up for a platform other than the phone
// player's: each such entry's object is destroyed with the smallest positive
// delay, so it goes after the current frame's work, not in the middle of it.
public class PlatformObjectFilter : MonoBehaviour
{
    // The platform id of the phone player (Application.platform answers it
    // in this player).
    const int PhonePlatform = 8;

    public PlatformObjectEntry[] entries;

    void Start()
    {
        if (entries == null)
            return;
        foreach (PlatformObjectEntry entry in entries)
        {
            if (entry.platform != PhonePlatform && entry.target)
                Destroy(entry.target, float.Epsilon);
        }
    }
}
