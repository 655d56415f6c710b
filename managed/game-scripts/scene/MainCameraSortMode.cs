using OrvexEngine;

// Sorts the main camera's transparent objects by distance along its view
// axis (mode 2) from the level's start.
public class MainCameraSortMode : MonoBehaviour
{
    const int SortAlongViewAxis = 2;

    void Start()
    {
        Camera main = Camera.GetMainCamera();
        if (main)
            main.transparencySortMode = SortAlongViewAxis;
    }
}
