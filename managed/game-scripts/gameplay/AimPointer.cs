using OrvexEngine;

// Turns about z towards the pointer: the angle from reference to the
// pointer's direction, negative below it. Frozen while the game is paused.
public class AimPointer : MonoBehaviour
{
    // The main camera's transform (found when it wakes).
    public Transform cameraTransform;
    // The direction of angle 0.
    public Vector3 reference = new Vector3(1.0f, 0.0f, 0.0f);

    void Awake()
    {
        Camera mainCamera = Camera.main;
        cameraTransform = mainCamera ? mainCamera.transform : null;
    }

    void Update()
    {
        Camera mainCamera = Camera.main;
        if (GameState.paused || !mainCamera || !cameraTransform)
            return;
        Vector3 pointer = Input.mousePosition;
        pointer.z = -cameraTransform.Position.z;
        Vector3 direction = mainCamera.ScreenToWorldPoint(pointer) - transform.Position;
        direction.z = 0.0f;
        float angle = Vector3.AngleBetween(reference, direction);
        if (direction.y < 0.0f)
            angle = -angle;
        transform.Rotation = Quaternion.AngleAxis(angle, new Vector3(0.0f, 0.0f, 1.0f));
    }
}
