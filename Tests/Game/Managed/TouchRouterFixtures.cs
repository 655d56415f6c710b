// Fixtures of the touch-router tests and benchmark: a component that journals
// the router's five messages, scenes of cameras and boxes, scene copies of the
// router, and the loops the benchmark times.
using System.Text;
using OrvexEngine;

// Journals the router's messages as "<object name>.<press|hold|end|exit|release>".
public class TouchProbe : MonoBehaviour
{
    void OnFingerPress() { Journal.Add(name + ".press"); }
    void OnFingerHold() { Journal.Add(name + ".hold"); }
    void OnFingerEnd() { Journal.Add(name + ".end"); }
    void OnFingerExit() { Journal.Add(name + ".exit"); }
    void OnFingerRelease() { Journal.Add(name + ".release"); }
}

public static class TouchScenes
{
    // The layer of the touch tests' boxes unless a row names another.
    public const int BoxLayer = 8;

    public static void Camera(string name, Vector3 position, float depth, bool main)
    {
        BenchScene.MakeCamera(name, position, depth, main);
    }

    // A box with a TouchProbe.
    public static void Box(string name, Vector3 position, int layer)
    {
        BenchScene.MakeBox(name, position, layer).AddComponentOfType(typeof(TouchProbe));
    }

    // A scene copy of the router, its fields set before it wakes as a scene's
    // data sets them; returns the copy's object name.
    public static string Router(string name, int layerMask, bool hide, bool log, bool spare)
    {
        GameObject copy = BenchScene.MakeInactive(name);
        TouchRouter router = copy.AddComponentOfType(typeof(TouchRouter)) as TouchRouter;
        router.layerMask = layerMask;
        router.hideTouchedObjects = hide;
        router.logTouches = log;
        router.spareFlag = spare;
        copy.active = true;
        return name;
    }

    // Whether the scene copy on the named object is enabled.
    public static bool CopyEnabled(string name)
    {
        GameObject copy = BenchScene.Find(name);
        return copy && (copy.GetComponent(typeof(TouchRouter)) as Behaviour).enabled;
    }

    // The persistent router and the registry as text.
    public static string RouterState()
    {
        TouchRouter persistent = TouchRouter.instance;
        if (!persistent)
            return "no router";
        int routerObjects = 0;
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(TouchRouter)))
        {
            TouchRouter router = found as TouchRouter;
            if (router && router.gameObject.name == "Touch Router")
                ++routerObjects;
        }
        return "mask=" + persistent.layerMask + " hide=" + BenchText.Of(persistent.hideTouchedObjects) +
               " log=" + BenchText.Of(persistent.logTouches) + " spare=" + BenchText.Of(persistent.spareFlag) +
               " enabled=" + BenchText.Of(persistent.enabled) + " routers=" + TouchRouter.registry.routers.Count +
               " persistent=" + routerObjects + " id=" + persistent.gameObject.GetInstanceID();
    }

    // The names of the objects a ray of the main camera through the screen
    // point hits on the persistent router's mask, in hit order.
    public static string HitOrder(float x, float y)
    {
        RayLine ray = OrvexEngine.Camera.main.ScreenPointToRay(new Vector3(x, y, 0.0f));
        StringBuilder names = new StringBuilder();
        foreach (RaycastHit hit in Physics.CastRayAll(ray, TouchRouter.registry.rayLength,
                                                      TouchRouter.instance.layerMask))
            names.Append(names.Length == 0 ? "" : " ").Append(hit.Collider.gameObject.name);
        return names.ToString();
    }
}

// The benchmark's scene and loops: fingers rest on ten boxes that two cameras
// see; ProcessTouches of the registry beside the bare loop of the same ray
// casts.
public static class TouchBench
{
    public const int Boxes = 10;
    public const float Spacing = 1.5f;

    public static void MakeScene()
    {
        BenchScene.MakeCamera("Camera A", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        BenchScene.MakeCamera("Camera B", new Vector3(0.0f, 0.0f, -10.0f), 1.0f, false);
        for (int index = 0; index < Boxes; ++index)
            BenchScene.MakeBox("Box " + index, BoxPosition(index), TouchScenes.BoxLayer);
        TouchScenes.Router("Bench Router", 1 << TouchScenes.BoxLayer, false, false, false);
    }

    public static Vector3 BoxPosition(int index) { return new Vector3((index - (Boxes - 1) * 0.5f) * Spacing, 0.0f, 0.0f); }

    public static void ProcessTouches(int rounds)
    {
        TouchRegistry registry = TouchRouter.registry;
        for (int round = 0; round < rounds; ++round)
            registry.ProcessTouches();
    }

    // The same ray casts as ProcessTouches, and nothing else; the hits
    // counted so the casts cannot be left out.
    public static int BareCasts(int rounds)
    {
        float rayLength = TouchRouter.registry.rayLength;
        int mask = TouchRouter.instance.layerMask;
        int hits = 0;
        for (int round = 0; round < rounds; ++round)
        {
            Touch[] touches = Input.AllTouches;
            int count = ScalarMath.Minimum(touches.Length, Input.touchCount);
            for (int index = 0; index < count; ++index)
            {
                foreach (OrvexEngine.Camera camera in OrvexEngine.Camera.allCameras)
                    hits += Physics.CastRayAll(camera.ScreenPointToRay(touches[index].Position), rayLength, mask).Length;
            }
        }
        return hits;
    }

    // The objects the registry saw touched in its last pass.
    public static int TouchedNow() { return TouchRouter.registry.touchedNow.Count; }
}
