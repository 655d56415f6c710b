using OrvexEngine;

// Put beside a camera whose scene is laid out for one screen shape: on Start
// the camera's projection takes the stored ratio (4:3 by default) instead of
// following the window's. No camera on the object, nothing happens.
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
