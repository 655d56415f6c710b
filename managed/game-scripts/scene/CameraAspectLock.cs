using OrvexEngine;

// Keeps the view the shape the level was built for: at Start the camera on
// this object gets a fixed aspect, whatever the window's shape. An object
// without a camera is left alone.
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
