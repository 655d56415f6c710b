using OrvexEngine;

// Sorts its own camera's transparent objects by distance along its view axis
// (mode 2) from the level's start.
public class SceneCameraSortMode : MonoBehaviour
{
    const int SortAlongViewAxis = 2;

    // The camera of its object, found at wake-up.
    public Camera ownCamera;

    void Awake()
    {
        ownCamera = camera;
    }

    void Start()
    {
        if (ownCamera)
            ownCamera.transparencySortMode = SortAlongViewAxis;
    }
}
