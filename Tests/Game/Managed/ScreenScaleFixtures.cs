// Fixtures of the screen scale tests: scales measured over the cameras of a
// table, and the instance lookup before any scale woke and after a level
// change.
using OrvexEngine;

// Journals "<object>.found <scale object> <half height at zero>" (or
// "<object>.found none") for ScreenScale.Instance when it wakes.
public class ScreenScaleProbe : MonoBehaviour
{
    void Awake() { Journal.Add(gameObject.name + ".found " + ScreenScaleChecks.Describe(ScreenScale.Instance)); }
}

public static class ScreenScaleChecks
{
    // Main cameras at z −10.
    public const int Orthographic = 1;
    public const int Perspective = 2;

    static ScreenScale scale;

    static void MakeMainCamera(int cameraKind)
    {
        Vector3 position = new Vector3(0.0f, 0.0f, -10.0f);
        if (cameraKind == Orthographic)
            BenchSprites.MakeOrthographicCamera("Main Camera", position, 5.0f, true);
        else
            BenchSprites.MakePerspectiveCamera("Main Camera", position, 60.0f, true);
    }

    // A main camera (orthographic of half height 5 or perspective of 60°)
    // and a screen scale of the settings; on an object with an orthographic
    // camera of its own (half height 3, not the main one) when asked. Awake.
    public static void Make(int cameraKind, bool ownCamera, int targetPixels, float unitScale, float referencePixels)
    {
        MakeMainCamera(cameraKind);
        GameObject scaleObject = BenchScene.MakeInactive("Screen Scale");
        if (ownCamera)
        {
            Camera own = scaleObject.AddComponentOfType(typeof(Camera)) as Camera;
            own.orthographic = true;
            BenchHooks.SetOrthographicSize(own, 3.0f);
        }
        scale = scaleObject.AddComponentOfType(typeof(ScreenScale)) as ScreenScale;
        scale.targetPixels = targetPixels;
        scale.unitScale = unitScale;
        scale.referencePixels = referencePixels;
        scaleObject.active = true;
    }

    public static float HalfHeightAtZero() { return scale.halfHeightAtZero; }

    public static float DepthSlope() { return scale.depthSlope; }

    // "<measured camera> <orthographic or perspective>".
    public static string Measured()
    {
        return (scale.viewCamera ? scale.viewCamera.gameObject.name : "none") + " " +
               (scale.IsOrthographic() ? "orthographic" : "perspective");
    }

    public static float HalfHeightAt(float fieldOfView, float distance)
    {
        return ScreenScale.HalfHeightAt(fieldOfView, distance);
    }

    public static string Describe(ScreenScale found)
    {
        if (found == null)
            return "none";
        return found.gameObject.name + " " + BenchText.Of(found.halfHeightAtZero);
    }

    // An orthographic main camera, then an object whose probe wakes before
    // its screen scale (of the target pixels): the probe finds the scale
    // through the lookup.
    public static void MakeProbeBeforeScale()
    {
        MakeMainCamera(Orthographic);
        GameObject scaleObject = BenchScene.MakeInactive("Scale A");
        scaleObject.AddComponentOfType(typeof(ScreenScaleProbe));
        ScreenScale added = scaleObject.AddComponentOfType(typeof(ScreenScale)) as ScreenScale;
        added.targetPixels = 320;
        scaleObject.active = true;
    }

    // A screen scale of half the design ratio on a persistent object, then
    // one of the defaults in the level, over an orthographic main camera of
    // the level.
    public static void MakePersistentAndLevelScales()
    {
        MakeMainCamera(Orthographic);
        GameObject persistent = BenchScene.MakeInactive("Persistent Scale");
        (persistent.AddComponentOfType(typeof(ScreenScale)) as ScreenScale).targetPixels = 320;
        Object.DontDestroyOnLoad(persistent);
        persistent.active = true;
        BenchScene.Make("Level Scale").AddComponentOfType(typeof(ScreenScale));
    }

    public static string Instance() { return Describe(ScreenScale.Instance); }

    public static string InstanceName()
    {
        ScreenScale found = ScreenScale.Instance;
        return found ? found.gameObject.name : "none";
    }

    public static float InstanceHalfHeight()
    {
        ScreenScale found = ScreenScale.Instance;
        return found ? found.halfHeightAtZero : -1.0f;
    }
}
