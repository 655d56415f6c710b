using OrvexEngine;

// Shows its camera's view at a fixed reference screen (referenceSize pixels,
// orthographic, of the reference aspect) whatever the device's screen, and
// converts world points into pixels of that reference screen, origin at the
// top left and y growing downwards.
public class ScreenFitCamera : MonoBehaviour
{
    // The last instance that woke; it is not cleared on destruction, so users
    // go through the existence test (WorldToReference does).
    public static ScreenFitCamera instance;

    // A transform whose reference position LogProbe writes.
    public Transform probe;
    // Width and height of the reference screen in pixels.
    public Vector2 referenceSize = new Vector2(1920.0f, 1280.0f);

    void Awake()
    {
        instance = this;
        Fit();
    }

    // Puts the camera back to the engine's defaults, then orthographic at the
    // reference aspect over the reference rectangle (pixel and normalised
    // rectangle alike; the engine clamps the latter to the screen).
    public void Fit()
    {
        Camera own = camera;
        if (!own)
            return;
        own.ResetAspect();
        own.ResetProjectionMatrix();
        own.ResetWorldToCameraMatrix();
        own.orthographic = true;
        own.aspect = referenceSize.x / referenceSize.y;
        Rect reference = new Rect(0.0f, 0.0f, referenceSize.x, referenceSize.y);
        own.pixelRect = reference;
        own.rect = reference;
    }

    // The world point in reference pixels; (0, 0) without a camera.
    public Vector2 ToReference(Vector3 point)
    {
        Camera own = camera;
        if (!own)
            return new Vector2(0.0f, 0.0f);
        Vector3 viewport = own.WorldToViewportPoint(point);
        return new Vector2(viewport.x * referenceSize.x, (1.0f - viewport.y) * referenceSize.y);
    }

    // The point in reference pixels of the live instance, (0, 0) without one.
    public static Vector2 WorldToReference(Vector3 point)
    {
        if (instance != null)
            return instance.ToReference(point);
        return new Vector2(0.0f, 0.0f);
    }

    // Refits, then writes the probe's reference position in whole pixels.
    public void LogProbe()
    {
        Fit();
        if (!probe)
            return;
        Vector2 at = ToReference(probe.Position);
        Debug.Write("Screen fit probe at x " + (int)at.x + ", y " + (int)at.y + " of the reference screen.");
    }

    // Stops its camera drawing; reached by name.
    public void DisableCamera()
    {
        Camera own = camera;
        if (own)
            own.enabled = false;
    }
}
