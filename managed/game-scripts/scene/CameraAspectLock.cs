using OrvexEngine;

// Holds this object's camera to one width-to-height ratio (4:3 unless the
// scene sets another), set once when the scene starts; the screen's own
// shape no longer changes it. Without a camera it does nothing.
public class CameraAspectLock : MonoBehaviour
{
    public float aspect = 4.0f / 3.0f;

    void Start()
    {
        Camera own = camera;
        if (own)
            own.aspect = aspect;
    }
}
