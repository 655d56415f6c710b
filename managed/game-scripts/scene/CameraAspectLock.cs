using OrvexEngine;

// Sets this object's camera to a fixed width-to-height ratio when the scene
// starts (4:3 unless the scene gives another), so the view keeps its shape
// whatever the screen's. Without a camera it does nothing.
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
