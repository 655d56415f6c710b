using OrvexEngine;

// Turns its object about center at degreesPerSecond, in the plane of the
// line to the centre and its own up direction as they are at start. A centre
// straight along the up direction leaves that plane undefined: it is
// reported, and the near-zero axis is still used.
public class Orbiter : MonoBehaviour
{
    // The cosine beyond which the line to the centre counts as along up.
    const float AlongUpCosine = 0.98f;

    public GameObject center;
    public float degreesPerSecond = 180.0f;
    // The rotation axis, computed at start.
    public Vector3 axis;

    void Start()
    {
        if (!center)
            return;
        Vector3 toSelf = (transform.Position - center.transform.Position).Normalized;
        Vector3 up = transform.WorldAxisY;
        float along = Vector3.Dot(toSelf, up);
        if (along < -AlongUpCosine || along > AlongUpCosine)
            Debug.WriteError("The orbiter " + name + " has its centre along its up direction: its orbit plane is undefined.");
        axis = Vector3.Cross(toSelf, up);
    }

    void Update()
    {
        if (center)
            transform.RotateAboutPoint(center.transform.Position, axis, degreesPerSecond * Time.deltaTime);
    }
}
