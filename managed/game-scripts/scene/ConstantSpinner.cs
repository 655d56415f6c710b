using OrvexEngine;

// Turns its object at constant speeds (degrees a second) about its own x, y
// and z axes.
public class ConstantSpinner : MonoBehaviour
{
    public float x = 90.0f;
    public float y;
    public float z;

    void Update() { transform.RotateByEuler(new Vector3(x, y, z) * Time.deltaTime); }
}
