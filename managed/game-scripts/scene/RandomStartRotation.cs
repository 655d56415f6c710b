using OrvexEngine;

// Turns its object once, at start, about its own axes by random angles of at
// most maxX, maxY and maxZ degrees either way (drawn in x, y, z order).
public class RandomStartRotation : MonoBehaviour
{
    public float maxX;
    public float maxY = 360.0f;
    public float maxZ;

    void Start()
    {
        float turnX = Random.Range(-maxX, maxX);
        float turnY = Random.Range(-maxY, maxY);
        float turnZ = Random.Range(-maxZ, maxZ);
        transform.RotateByEuler(turnX, turnY, turnZ);
    }
}
