using System;
using OrvexEngine;

// The player's tool: a press on the launcher arms it, and the release throws
// a copy of the selected body from the launcher towards the finger, faster
// the farther the finger is (between minSpeed at minDrag and below, and
// maxSpeed at maxDrag and beyond). While a thrown body is still alive, the
// next press pops it instead of arming. The launcher counts its throws for
// the level result, tells listeners of each throw and each change of body
// type, and answers the aim line's preview.
//
// The touch router's press and release messages reach it through its
// collider; the launcher makes itself GameState.launcher when it starts.
public partial class Launcher : MonoBehaviour, LaunchPreview
{
    // Copied where a popped body was, unrotated. Without it a pop only
    // destroys the body.
    public OrvexEngine.Object popEffect;
    // The throwable bodies (prefabs, each given by one of its components);
    // the selected one's game object is copied on a throw.
    public Component[] bodyTypes;
    // The body of the last throw while it lives.
    public GameObject currentBody;
    // Index of the selected body type in bodyTypes.
    public int bodyTypeIndex;
    // World units per second: the launch speed at and below minDrag.
    public float minSpeed = 5.0f;
    // World units per second: the launch speed at and beyond maxDrag.
    public float maxSpeed = 12.0f;
    // World units from the launcher to the finger.
    public float minDrag = 2.0f;
    public float maxDrag = 10.0f;
    // World point of the last release.
    public Vector3 releasePoint;
    // A press was taken: the release throws.
    public bool armed;
    // Throws since this launcher started (one launcher per level).
    public int launchCount;

    static Action<GameObject> launchedHandlers;
    static Action<Component> bodyTypeChangedHandlers;

    // Raised after every throw with the new body.
    public static event Action<GameObject> launched
    {
        add { launchedHandlers += value; }
        remove { launchedHandlers -= value; }
    }

    // Raised with the selected body prefab when the selection changes, and
    // once when a launcher starts.
    public static event Action<Component> bodyTypeChanged
    {
        add { bodyTypeChangedHandlers += value; }
        remove { bodyTypeChangedHandlers -= value; }
    }

    void Start()
    {
        GameState.launcher = this;
        FollowLaunchPads();
        RaiseBodyTypeChanged();
    }

    void OnDestroy() { StopFollowingLaunchPads(); }

    // The touch router's press message (GameTexts.PressMessage).
    void OnFingerPress() { Press(); }

    // The touch router's release message (GameTexts.ReleaseMessage).
    void OnFingerRelease() { Release(); }

    // Nothing while the game is paused. A body in flight is popped (the
    // effect copied where it is, then the body destroyed) and the press does
    // not arm; otherwise the launcher is armed.
    public void Press()
    {
        if (GameState.paused)
            return;
        GameObject body = currentBody;
        if (body)
        {
            if (popEffect)
                CloneObjectAt(popEffect, body.transform.Position, Quaternion.Identity);
            Destroy(body);
            return;
        }
        armed = true;
    }

    // Throws when armed: the release point from the pointer, the throw, the
    // launcher's sound at the sound volume, then disarmed. Without a main
    // camera there is no point to throw at: the launcher is only disarmed.
    public void Release()
    {
        if (!armed)
            return;
        Vector3 point;
        if (!PointerInWorld(out point))
        {
            armed = false;
            return;
        }
        releasePoint = point;
        ReportReleasePoint(releasePoint);
        Launch(AimVelocity());
        AudioSource source = audio;
        if (source)
        {
            source.volume = GameState.soundVolume;
            source.Play();
        }
        armed = false;
    }

    // A copy of the selected body at the launcher, unrotated, flying at the
    // velocity; it becomes currentBody, counts as a throw and is announced.
    // Nothing without a body type.
    public void Launch(Vector3 velocity)
    {
        Component bodyType = CurrentBodyType();
        if (!bodyType)
            return;
        currentBody = CloneObjectAt(bodyType.gameObject, transform.Position, Quaternion.Identity) as GameObject;
        if (currentBody)
        {
            Rigidbody body = currentBody.rigidbody;
            if (body)
                body.velocity = velocity;
        }
        launchCount += 1;
        Action<GameObject> handlers = launchedHandlers;
        if (handlers != null)
            handlers(currentBody);
    }

    // The selected body prefab; none when bodyTypes is empty or the index is
    // outside it.
    public Component CurrentBodyType()
    {
        if (bodyTypes == null || bodyTypeIndex < 0 || bodyTypeIndex >= bodyTypes.Length)
            return null;
        return bodyTypes[bodyTypeIndex];
    }

    // Selects the next body type, after the last the first, and announces
    // it. Nothing without body types.
    public void NextBodyType()
    {
        if (bodyTypes == null || bodyTypes.Length == 0)
            return;
        bodyTypeIndex = (bodyTypeIndex + 1) % bodyTypes.Length;
        RaiseBodyTypeChanged();
    }

    // The launch velocity for a drag (the finger's offset from the launcher,
    // world units): along the drag, at a speed that rises linearly from
    // minSpeed at minDrag to maxSpeed at maxDrag and stays at the bound
    // outside them. A zero drag gives a zero velocity.
    public Vector3 SpeedForDrag(Vector3 drag)
    {
        float length = drag.Length;
        Vector3 direction = drag.Normalized;
        if (length <= minDrag)
            return direction * minSpeed;
        if (length >= maxDrag)
            return direction * maxSpeed;
        float t = (length - minDrag) / (maxDrag - minDrag);
        return direction * (minSpeed + t * (maxSpeed - minSpeed));
    }

    // The launch velocity towards a world point: a non-zero speed below
    // minSpeed is raised to it, then the speed is capped at maxSpeed.
    public Vector3 VelocityToward(Vector3 point)
    {
        Vector3 velocity = SpeedForDrag(point - transform.Position);
        if (velocity.LengthSquared < minSpeed * minSpeed)
            velocity = velocity.Normalized * minSpeed;
        return Vector3.ClampLength(velocity, maxSpeed);
    }

    // The launch velocity towards the pointer; zero without a main camera.
    public Vector3 AimVelocity()
    {
        Vector3 point;
        return PointerInWorld(out point) ? VelocityToward(point) : Vector3.Zero;
    }

    public LaunchPreviewInfo GetPreview() { return new LaunchPreviewInfo(CurrentBodyType(), AimVelocity(), armed); }

    // Whether the launcher lies within the main camera's view.
    public bool IsOnScreen() { return IsInMainView(transform.Position); }

    // Whether the world point lies within the main camera's view (viewport x
    // and y from 0 to 1); false without a main camera.
    public static bool IsInMainView(Vector3 point)
    {
        Camera mainCamera = Camera.main;
        if (!mainCamera)
            return false;
        Vector3 viewport = mainCamera.WorldToViewportPoint(point);
        return viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f;
    }

    // The pointer on the plane z = 0 as the main camera sees it: the screen
    // point taken at the distance of minus the camera's z.
    static bool PointerInWorld(out Vector3 point)
    {
        point = Vector3.Zero;
        Camera mainCamera = Camera.main;
        if (!mainCamera)
            return false;
        Vector3 pointer = Input.mousePosition;
        pointer.z = -mainCamera.transform.Position.z;
        point = mainCamera.ScreenToWorldPoint(pointer);
        return true;
    }

    void RaiseBodyTypeChanged()
    {
        Action<Component> handlers = bodyTypeChangedHandlers;
        if (handlers != null)
            handlers(CurrentBodyType());
    }

    // The launcher stands on the current launch pad: when a pad becomes
    // current the launcher moves there (MoveToPad).
    partial void FollowLaunchPads();
    partial void StopFollowingLaunchPads();

    partial void FollowLaunchPads() { LaunchPad.padChanged += MoveToPad; }

    partial void StopFollowingLaunchPads() { LaunchPad.padChanged -= MoveToPad; }

    // Reparented under the pad's parent keeping its local position, then
    // placed at the pad's world position. Nothing for a pad that is gone.
    public void MoveToPad(LaunchPad pad)
    {
        if (!pad)
            return;
        Transform padTransform = pad.transform;
        GameState.ReparentKeepLocal(transform, padTransform.parent);
        transform.Position = padTransform.Position;
    }

    // Reports the release point to the analytics service: the online-service
    // part of the game fills it (OnlineServices.ReportPoint).
    partial void ReportReleasePoint(Vector3 point);

    partial void ReportReleasePoint(Vector3 point)
    {
        OnlineServices.ReportPoint(OnlineServices.ReleasePointMetric, point);
    }
}
