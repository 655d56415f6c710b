using OrvexEngine;

// Moves its object at a constant velocity (units a second), along its own
// axes or along the world's.
public class ConstantMover : MonoBehaviour
{
    public float x;
    public float y = 1.0f;
    public float z;
    // Along the object's own axes; false: along the world axes, whatever
    // the object's rotation.
    public bool localAxes = true;

    void Update()
    {
        Vector3 displacement = new Vector3(x, y, z) * Time.deltaTime;
        if (localAxes)
            transform.MoveBy(displacement);
        else
            transform.MoveBy(displacement, TransformSpace.World);
    }
}
