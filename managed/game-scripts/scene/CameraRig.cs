using OrvexEngine;

// Moves the level's camera towards the follow-target registry's target, kept
// between the left and right bound objects so that the view never shows
// beyond them, with a critically damped spring. The glide runs faster (speed
// factor 3) while the fast button is held and (speed factor 2) for one second
// after a thrown body is lost.
public class CameraRig : MonoBehaviour
{
    const float NormalSpeed = 1.0f;
    const float LostBodySpeed = 2.0f;
    const float FastSpeed = 3.0f;
    // Seconds the lost-body speed lasts.
    const float LostBodyBoost = 1.0f;
    const string ResetSpeedName = "ResetSpeed";

    // The view's left edge may not pass this object, nor its right edge the
    // right one.
    public Transform leftBound;
    public Transform rightBound;
    // Spring time in seconds and speed limit in units per second, at speed
    // factor 1.
    public float smoothTime = 4.0f;
    public float maxSpeed = 1.0f;
    // Allowed camera positions: x and width computed at start, y and height
    // as the scene sets them.
    public Rect bounds;
    // Where the camera heads, and the spring's velocity.
    public Vector3 goal;
    public Vector3 velocity;
    public float speedFactor = NormalSpeed;

    void Start()
    {
        goal = transform.Position;
        Camera own = camera;
        if (!own || !leftBound || !rightBound)
            return;
        Vector3 self = transform.Position;
        Vector3 leftEdge = own.ViewportToWorldPoint(new Vector3(0.0f, 0.5f, leftBound.Position.z - self.z));
        bounds.X = self.x + (leftBound.Position.x - leftEdge.x);
        Vector3 rightEdge = own.ViewportToWorldPoint(new Vector3(1.0f, 0.5f, rightBound.Position.z - self.z));
        bounds.Width = self.x + (rightBound.Position.x - rightEdge.x) - bounds.X;
    }

    void OnEnable() { LaunchedBody.bodyDestroyed += OnBodyDestroyed; }

    void OnDisable() { LaunchedBody.bodyDestroyed -= OnBodyDestroyed; }

    void OnBodyDestroyed(LaunchedBody body)
    {
        speedFactor = LostBodySpeed;
        Invoke(ResetSpeedName, LostBodyBoost);
    }

    void ResetSpeed() { speedFactor = NormalSpeed; }

    void Update()
    {
        if (ButtonInput.ButtonDown(GameTexts.FastButton))
            speedFactor = FastSpeed;
        else if (ButtonInput.ButtonUp(GameTexts.FastButton) && !IsInvoking(ResetSpeedName))
            speedFactor = NormalSpeed;
    }

    // After the frame's offers (made in the update).
    void LateUpdate()
    {
        Transform target = FollowTargetRegistry.Target;
        if (target)
        {
            Vector3 at = target.Position;
            goal = ClampToBounds(new Vector3(at.x, at.y, transform.Position.z));
        }
        float settleTime = smoothTime / speedFactor;
        float speedLimit = maxSpeed * speedFactor;
        Vector3 step = Vector3.DampTowards(transform.Position, goal, ref velocity, settleTime, speedLimit);
        transform.Position = ClampToBounds(step);
        FollowTargetRegistry.Reset();
    }

    public Vector3 ClampToBounds(Vector3 point)
    {
        return new Vector3(ClampAxis(point.x, bounds.X, bounds.X + bounds.Width),
                           ClampAxis(point.y, bounds.Y, bounds.Y + bounds.Height), point.z);
    }

    // Below the minimum gives the minimum, else above the maximum the maximum.
    static float ClampAxis(float value, float minimum, float maximum)
    {
        if (value < minimum)
            return minimum;
        if (value > maximum)
            return maximum;
        return value;
    }
}
