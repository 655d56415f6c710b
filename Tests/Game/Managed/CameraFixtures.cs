// Fixtures of the camera tests: a screen-fit camera on a perspective camera
// with a probe, the two sort-mode components, follow-target candidates, and
// camera rigs between two bound objects.
using OrvexEngine;

public static class CameraScenes
{
    static ScreenFitCamera fit;

    static string Pixels(Vector2 at) { return at.x.ToString("0.###") + " " + at.y.ToString("0.###"); }

    // A perspective camera of 60° at (0, 0, −10) with a screen-fit camera and
    // a probe at the origin; gives the camera's instance id.
    public static int FitCamera()
    {
        GameObject cameraObject = BenchScene.MakeInactive("Fit Camera");
        cameraObject.transform.Position = new Vector3(0.0f, 0.0f, -10.0f);
        Camera own = cameraObject.AddComponentOfType(typeof(Camera)) as Camera;
        own.orthographic = false;
        BenchHooks.SetFieldOfView(own, 60.0f);
        fit = cameraObject.AddComponentOfType(typeof(ScreenFitCamera)) as ScreenFitCamera;
        fit.probe = BenchScene.Make("Probe").transform;
        cameraObject.active = true;
        return own.GetInstanceID();
    }

    public static void Refit() { fit.Fit(); }

    // The reference pixels of the world point at the fit camera's viewport
    // point (depth 10), through the static lookup.
    public static string ViewportToReference(float x, float y)
    {
        Vector3 world = fit.camera.ViewportToWorldPoint(new Vector3(x, y, 10.0f));
        return Pixels(ScreenFitCamera.WorldToReference(world));
    }

    public static string WorldToReference(float x, float y, float z)
    {
        return Pixels(ScreenFitCamera.WorldToReference(new Vector3(x, y, z)));
    }

    public static void SendToFit(string message) { fit.gameObject.SendMessage(message); }

    public static bool FitCameraEnabled() { return fit.camera.enabled; }

    public static void MoveProbe(float x, float y) { fit.probe.Position = new Vector3(x, y, 0.0f); }

    // Two cameras, a main one with the main sort-mode component and another
    // with the scene sort-mode component.
    public static void SortModes()
    {
        GameObject main = BenchScene.MakeInactive("Main Camera");
        main.AddComponentOfType(typeof(Camera));
        main.tag = "MainCamera";
        main.AddComponentOfType(typeof(MainCameraSortMode));
        main.active = true;
        GameObject scene = BenchScene.MakeInactive("Scene Camera");
        scene.AddComponentOfType(typeof(Camera));
        scene.AddComponentOfType(typeof(SceneCameraSortMode));
        scene.active = true;
    }

    // The instance id of the camera on the named object made here.
    public static int CameraID(string name) { return BenchScene.Find(name).camera.GetInstanceID(); }

    // A candidate of the priority whose target is its own object, made in
    // order (so offering in that order each frame).
    public static void Candidate(string name, int priority)
    {
        GameObject candidateObject = BenchScene.MakeInactive(name);
        FollowTargetCandidate candidate =
            candidateObject.AddComponentOfType(typeof(FollowTargetCandidate)) as FollowTargetCandidate;
        candidate.priority = priority;
        candidateObject.active = true;
    }

    public static void Offer(string name, int priority)
    {
        FollowTargetRegistry.Offer(priority, BenchScene.Find(name).transform);
    }

    public static void ResetRegistry() { FollowTargetRegistry.Reset(); }

    // The registry's target's object name, "none" without one.
    public static string Target()
    {
        Transform target = FollowTargetRegistry.Target;
        return target ? target.gameObject.name : "none";
    }

    static CameraRig rig;
    static FastForward fastForward;

    static string Number(float value) { return value.ToString("0.####"); }

    // A rig camera at (0, 0, −10), orthographic of half height 5 or
    // perspective of 60°, between bound objects at (−8, 0, 0) and (12, 0, 5);
    // its spring from smoothTime and maxSpeed, bounds y and height as given
    // (without bound objects the bounds are the given ones).
    public static void Rig(bool orthographic, bool withBoundObjects, float boundsX, float boundsY, float boundsWidth,
                           float boundsHeight, float smoothTime, float maxSpeed)
    {
        GameObject rigObject = BenchScene.MakeInactive("Rig Camera");
        rigObject.transform.Position = new Vector3(0.0f, 0.0f, -10.0f);
        Camera own = rigObject.AddComponentOfType(typeof(Camera)) as Camera;
        own.orthographic = orthographic;
        if (orthographic)
            BenchHooks.SetOrthographicSize(own, 5.0f);
        else
            BenchHooks.SetFieldOfView(own, 60.0f);
        rig = rigObject.AddComponentOfType(typeof(CameraRig)) as CameraRig;
        if (withBoundObjects)
        {
            rig.leftBound = BenchScene.Make("Left Bound").transform;
            rig.leftBound.Position = new Vector3(-8.0f, 0.0f, 0.0f);
            rig.rightBound = BenchScene.Make("Right Bound").transform;
            rig.rightBound.Position = new Vector3(12.0f, 0.0f, 5.0f);
        }
        rig.bounds = new Rect(boundsX, boundsY, boundsWidth, boundsHeight);
        rig.smoothTime = smoothTime;
        rig.maxSpeed = maxSpeed;
        rigObject.active = true;
    }

    // The viewport x of the left bound with the camera at the bounds' left
    // end and of the right bound at their right end: "<left> <right>".
    public static string BoundEdges()
    {
        Transform rigTransform = rig.transform;
        float z = rigTransform.Position.z;
        rigTransform.Position = new Vector3(rig.bounds.X, 0.0f, z);
        float left = rig.camera.WorldToViewportPoint(rig.leftBound.Position).x;
        rigTransform.Position = new Vector3(rig.bounds.X + rig.bounds.Width, 0.0f, z);
        float right = rig.camera.WorldToViewportPoint(rig.rightBound.Position).x;
        return Number(left) + " " + Number(right);
    }

    // A follow target of top priority at the point, offering every frame.
    public static void RigTarget(float x, float y, float z)
    {
        Candidate("Rig Target", 100);
        BenchScene.Find("Rig Target").transform.Position = new Vector3(x, y, z);
    }

    public static string RigPosition()
    {
        Vector3 at = rig.transform.Position;
        return Number(at.x) + " " + Number(at.y) + " " + Number(at.z);
    }

    public static float SpeedFactor() { return rig.speedFactor; }

    // A thrown body that ends at once.
    public static void LoseBody()
    {
        GameObject body = BenchScene.Make("Lost Body");
        body.AddComponentOfType(typeof(LaunchedBody));
        OrvexEngine.Object.Destroy(body);
    }

    // A fast-forward control of the scale, under an in-level bar when asked.
    public static void FastForwardControl(float fastScale, bool underBar)
    {
        GameObject control = BenchScene.MakeInactive("Fast Forward");
        fastForward = control.AddComponentOfType(typeof(FastForward)) as FastForward;
        fastForward.fastScale = fastScale;
        if (underBar)
        {
            GameObject bar = BenchScene.MakeInactive("Level Bar");
            bar.AddComponentOfType(typeof(HudBar));
            control.transform.parent = bar.transform;
            bar.active = true;
        }
        control.active = true;
    }

    public static void EnableFastForward(bool enabled) { fastForward.enabled = enabled; }

    public static void SetPaused(bool paused) { PauseMenu.SetPaused(paused); }
}
