using OrvexEngine;

// How large the world looks through the game camera, so that sprites and text
// can keep their size on screen: the half height of the view at depth 0
// (halfHeightAtZero) and its growth per unit of depth (depthSlope), both
// scaled by the design ratio targetPixels / referencePixels and divided by
// unitScale. An object at depth z scales by halfHeightAtZero + depthSlope · z.
// One per scene; the values are measured when it wakes and on every read of
// Instance, not every frame.
public class ScreenScale : MonoBehaviour
{
    // π / 180 rounded to single precision.
    const float RadiansPerDegree = 0.017453292f;

    // The camera measured: the object's own camera, else the main camera
    // (filled by Recalculate).
    public Camera viewCamera;
    // Numerator of the design ratio.
    public int targetPixels = 640;
    // Divides both results.
    public float unitScale = 1.0f;
    // Denominator of the design ratio.
    public float referencePixels = 640.0f;
    // Growth of the half height per unit of depth; 0 for an orthographic
    // camera.
    public float depthSlope;
    // Half height of the view at depth 0, in world units scaled by the design
    // ratio and unitScale.
    public float halfHeightAtZero;

    // The instance that woke last, or the one Instance found.
    public static ScreenScale instance;

    // The scene's screen scale, measured anew; none when the scene has none.
    // A missing or destroyed instance (a level change) is replaced by the
    // first loaded one.
    public static ScreenScale Instance
    {
        get
        {
            if (instance == null)
                instance = Object.FindFirstObjectOfType(typeof(ScreenScale)) as ScreenScale;
            if (instance == null)
                return null;
            instance.Recalculate();
            return instance;
        }
    }

    void Awake()
    {
        Recalculate();
        instance = this;
    }

    // Measures the camera again: the object's own camera, else the one set,
    // else the main camera. Nothing without any camera. Products are formed
    // in double precision and stored as float.
    public virtual void Recalculate()
    {
        float ratio = (float)((double)targetPixels / (double)referencePixels);
        Camera own = camera;
        if (own != null)
            viewCamera = own;
        if (viewCamera == null)
            viewCamera = Camera.GetMainCamera();
        if (viewCamera == null)
            return;
        if (viewCamera.IsOrthographic())
        {
            halfHeightAtZero = (float)((double)ratio * (double)viewCamera.orthographicSize / (double)unitScale);
            depthSlope = 0.0f;
            return;
        }
        float halfAngle = (float)((double)viewCamera.GetFieldOfView() * (double)RadiansPerDegree * 0.5);
        float slope = (float)((double)ratio * (double)ScalarMath.Tangent(halfAngle) / (double)unitScale);
        halfHeightAtZero = (float)((double)slope * -(double)viewCamera.transform.Position.z);
        depthSlope = slope;
    }

    // The half height of a perspective view of fieldOfView degrees at the
    // distance, always positive.
    public static float HalfHeightAt(float fieldOfView, float distance)
    {
        float halfAngle = (float)((double)fieldOfView * (double)RadiansPerDegree * 0.5);
        return ScalarMath.Absolute((float)((double)ScalarMath.Tangent(halfAngle) * (double)distance));
    }

    // The half height of the view at the depth of the target, in world
    // units: from the scene's screen scale when it has one, else from the
    // main camera (its orthographic size, or the half height of its field of
    // view at the depth difference), else 1.
    public static float ViewHalfHeightAt(Transform target)
    {
        float depth = target.Position.z;
        ScreenScale screenScale = Instance;
        if (screenScale)
            return screenScale.IsOrthographic() ? screenScale.halfHeightAtZero
                                                : screenScale.halfHeightAtZero + screenScale.depthSlope * depth;
        Camera view = Camera.GetMainCamera();
        if (!view)
            return 1.0f;
        if (view.IsOrthographic())
            return view.orthographicSize;
        return HalfHeightAt(view.GetFieldOfView(), depth - view.transform.Position.z);
    }

    // (sign(x) · factor, sign(y) · factor, sign(z) · factor) of the current
    // per-axis scale: every axis becomes the factor and keeps its sign (0
    // counts as positive).
    public static Vector3 SignedUniform(Vector3 current, float factor)
    {
        return new Vector3(ScalarMath.SignOf(current.x) * factor, ScalarMath.SignOf(current.y) * factor,
                           ScalarMath.SignOf(current.z) * factor);
    }

    // Whether the measured camera is orthographic; false without one.
    public bool IsOrthographic()
    {
        return viewCamera != null && viewCamera.IsOrthographic();
    }
}
