using OrvexEngine;

// Gives its camera a fixed aspect ratio (width / height) at start.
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
