using System.Collections.Generic;
using System.Reflection;
using System.Text;
using OrvexEngine;

// What the game's components require of the scenes that hold them, checked
// over the objects of the loaded scenes (the active ones, and the inactive
// ones the bench adds first): one row per object that breaks a requirement,
// "<scene>: <object>: <what>", rows ended by a newline. Buttons are checked
// among the active objects only: a hidden button takes no ray.
public static class GameDataCheck
{
    // Merged meshes keep 16-bit indices.
    const int MergedVertexLimit = 65536;
    // Beyond every level's and menu's camera distance.
    const float RayLength = 10000.0f;
    const float Tolerance = 0.0001f;
    // Pixels between the screen points the buttons are checked at.
    const int ButtonGridStep = 8;
    const string StartPadName = "Start Pad";

    static StringBuilder rows = new StringBuilder();
    static string scene;

    static List<GameObject> inactive = new List<GameObject>();

    // An inactive game object of the loaded scenes, checked by the next Rows.
    public static void AddInactive(GameObject item)
    {
        inactive.Add(item);
    }

    public static string Rows()
    {
        rows.Length = 0;
        scene = Application.loadedLevelName;
        List<GameObject> objects = ActiveObjects();
        List<GameObject> all = new List<GameObject>(objects);
        all.AddRange(inactive);
        inactive.Clear();
        foreach (GameObject item in all)
        {
            CheckWell(item);
            CheckHitTarget(item);
            CheckBarrier(item);
            CheckActivator(item);
            CheckMerger(item);
            CheckThrownBody(item);
            CheckLayout(item);
            CheckFastForward(item);
        }
        CheckButtons(objects);
        CheckLauncherOnStartPad(objects);
        return rows.ToString();
    }

    static void Add(GameObject item, string what)
    {
        rows.Append(scene).Append(": ").Append(item.name).Append(": ").Append(what).Append('\n');
    }

    static List<GameObject> ActiveObjects()
    {
        List<GameObject> objects = new List<GameObject>();
        foreach (Object found in Object.FindObjectsOfType(typeof(Transform)))
            objects.Add(((Transform)found).gameObject);
        return objects;
    }

    // A well pushes by the strengths between its two radii, so the outer one
    // must lie beyond the inner one, in every step of a stepped well; its
    // current step must be one of its steps. The well of a thrown body only
    // carries the body's charge.
    static void CheckWell(GameObject item)
    {
        ForceWell well = item.GetComponent<ForceWell>();
        if (!well || item.GetComponent<LaunchedBody>())
            return;
        // A well that never woke (hidden since its load) has not yet looked
        // for its colliders: look as its start will.
        if (!well.rangeTrigger || !well.solidCollider)
            typeof(ForceWell).GetMethod("FindColliders", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(well, null);
        float inner = well.InnerRadius;
        if (!(well.OuterRadius > inner))
            Add(item, "outer radius " + well.OuterRadius + " not above inner radius " + inner);
        SteppedWell stepped = well as SteppedWell;
        if (!stepped)
            return;
        if (stepped.FindStep(stepped.currentStep) == null)
            Add(item, "initial step " + stepped.currentStep + " is none of its steps");
        if (stepped.steps == null || !stepped.rangeTrigger)
            return;
        foreach (WellStep step in stepped.steps)
        {
            if (step != null && !(step.radius * item.transform.LocalScale.x > inner))
                Add(item, "step " + step.key + " radius " + step.radius + " not above inner radius " + inner);
        }
    }

    // A hit target uses the collector its object has when it wakes.
    static void CheckHitTarget(GameObject item)
    {
        CounterHitTarget target = item.GetComponent<CounterHitTarget>();
        if (target && !target.collector)
            Add(item, "hit target without a collector");
    }

    // The barrier fits its collider between its posts in world space.
    static void CheckBarrier(GameObject item)
    {
        if (!item.GetComponent<PulsingBarrier>())
            return;
        Quaternion rotation = item.transform.Rotation;
        if (ScalarMath.Absolute(rotation.w) < 1.0f - Tolerance)
            Add(item, "pulsing barrier rotated");
        Vector3 scale = item.transform.LossyScale;
        if (ScalarMath.Absolute(scale.x - 1.0f) > Tolerance || ScalarMath.Absolute(scale.y - 1.0f) > Tolerance ||
            ScalarMath.Absolute(scale.z - 1.0f) > Tolerance)
            Add(item, "pulsing barrier scaled");
    }

    static void CheckActivator(GameObject item)
    {
        SequentialActivator activator = item.GetComponent<SequentialActivator>();
        if (activator && (activator.releaseIndex < 0 || activator.releaseIndex > 2))
            Add(item, "released index " + activator.releaseIndex + " outside 0 to 2");
    }

    // The merged meshes are the merger's own and those of its group children.
    static void CheckMerger(GameObject item)
    {
        if (!item.GetComponent<ChildMeshMerger>())
            return;
        foreach (MeshFilter filter in item.ComponentsOfTypeInChildren<MeshFilter>())
        {
            Mesh mesh = filter.sharedMesh;
            if (mesh && mesh.name == MeshMergeTools.MergedMeshName && mesh.vertexCount >= MergedVertexLimit)
                Add(item, "merged group of " + mesh.vertexCount + " vertices");
        }
    }

    // Thrown bodies fly by the wells alone: the launcher's body types and any
    // body already in the scene.
    static void CheckThrownBody(GameObject item)
    {
        if (item.GetComponent<LaunchedBody>())
            CheckGravity(item, item, "thrown body");
        Launcher launcher = item.GetComponent<Launcher>();
        if (!launcher || launcher.bodyTypes == null)
            return;
        foreach (Component bodyType in launcher.bodyTypes)
        {
            if (bodyType)
                CheckGravity(item, bodyType.gameObject, "body type " + bodyType.gameObject.name);
        }
    }

    static void CheckGravity(GameObject item, GameObject thrown, string what)
    {
        Rigidbody body = thrown.GetComponent<Rigidbody>();
        if (body && BenchHooks.UsesGravity(body))
            Add(item, what + " uses gravity");
    }

    static void CheckLayout(GameObject item)
    {
        ScreenWidthLayout layout = item.GetComponent<ScreenWidthLayout>();
        if (layout && layout.marginFraction != 0.0f)
            Add(item, "screen width layout margin " + layout.marginFraction);
    }

    // Fast forward sets the time scale every frame: only under the in-level
    // bar, which a pause hides, does it leave a pause alone.
    static void CheckFastForward(GameObject item)
    {
        if (!item.GetComponent<FastForward>())
            return;
        for (Transform parent = item.transform.parent; parent; parent = parent.parent)
        {
            if (parent.gameObject.GetComponent<HudBar>())
                return;
        }
        Add(item, "fast forward outside the in-level bar");
    }

    // The launcher stands in the frame of the level's "Start Pad" (a launch
    // pad current at start moves it there too): a level that moves the one
    // moves the other.
    static void CheckLauncherOnStartPad(List<GameObject> objects)
    {
        GameObject pad = null;
        foreach (GameObject item in objects)
        {
            if (item.name == StartPadName)
                pad = item;
        }
        foreach (GameObject item in objects)
        {
            if (!item.GetComponent<Launcher>())
                continue;
            if (!pad)
            {
                Add(item, "launcher without a start pad");
                continue;
            }
            Vector3 off = item.transform.Position - pad.transform.Position;
            if (ScalarMath.Absolute(off.x) > Tolerance || ScalarMath.Absolute(off.y) > Tolerance)
                Add(item, "launcher off its start pad by (" + Number(off.x) + ", " + Number(off.y) + ")");
        }
    }

    static string Number(float value) { return value.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture); }

    // The touch router sends a touch's messages once per camera whose ray
    // hits a button: at points of the screen every few pixels apart, no
    // button may be hit by the rays of two cameras.
    static void CheckButtons(List<GameObject> objects)
    {
        List<GameObject> buttons = new List<GameObject>();
        foreach (GameObject item in objects)
        {
            if (item.GetComponent<PressRelay>() && item.collider)
                buttons.Add(item);
        }
        if (buttons.Count == 0)
            return;
        Camera[] cameras = Camera.allCameras;
        HashSet<GameObject> reported = new HashSet<GameObject>();
        for (int y = ButtonGridStep / 2; y < Screen.height; y += ButtonGridStep)
        {
            for (int x = ButtonGridStep / 2; x < Screen.width; x += ButtonGridStep)
            {
                Vector3 point = new Vector3(x, y, 0.0f);
                foreach (GameObject button in buttons)
                {
                    if (reported.Contains(button))
                        continue;
                    List<string> hitting = new List<string>();
                    foreach (Camera camera in cameras)
                    {
                        RaycastHit hit;
                        if (button.collider.CastRay(camera.ScreenPointToRay(point), out hit, RayLength))
                            hitting.Add(camera.name);
                    }
                    if (hitting.Count > 1)
                    {
                        reported.Add(button);
                        Add(button, "button hit by the rays of " + string.Join(", ", hitting.ToArray()));
                    }
                }
            }
        }
    }

    // A level spoiled as the check must show: a well of equal radii, a hit
    // target that wakes without a collector, a released index of 3, a width
    // layout with a margin, fast forward outside the in-level bar, a button
    // in two cameras' rays, a thrown body under gravity (a new body's
    // default), also among the launcher's body types, and the launcher a
    // unit below its start pad.
    public static void Spoil()
    {
        GameObject well = BenchScene.Make("Spoilt Well");
        SphereCollider range = well.AddComponentOfType<SphereCollider>();
        BenchHooks.SetTrigger(range, true);
        range.radius = 0.5f;
        well.AddComponentOfType<ForceWell>();
        // Hidden, as a well that a timer shows later is at the check.
        well.SetActiveRecursively(false);
        GameObject target = BenchScene.Make("Spoilt Target");
        target.AddComponentOfType<HitCounter>();
        target.AddComponentOfType<CounterHitTarget>();
        BenchScene.Make("Spoilt Activator").AddComponentOfType<SequentialActivator>().releaseIndex = 3;
        BenchScene.Make("Spoilt Layout").AddComponentOfType<ScreenWidthLayout>().marginFraction = 0.1f;
        BenchScene.Make("Spoilt Fast Forward").AddComponentOfType<FastForward>();
        // A button ahead of the main camera, also in the ray of a second
        // camera at the same place.
        Transform view = Camera.main.transform;
        Vector3 ahead = view.Position + view.DirectionToWorld(0.0f, 0.0f, 10.0f);
        BenchScene.MakeBox("Spoilt Button", ahead, 0).AddComponentOfType<PressRelay>();
        BenchScene.MakeCamera("Spoilt Camera", view.Position, 0.0f, false).transform.Rotation = view.Rotation;
        GameObject body = BenchScene.Make("Spoilt Body");
        body.AddComponentOfType<Rigidbody>();
        LaunchedBody thrown = body.AddComponentOfType<LaunchedBody>();
        // The level's launcher offers it as its last body type.
        foreach (Object found in Object.FindObjectsOfType(typeof(Launcher)))
        {
            Launcher launcher = (Launcher)found;
            List<Component> types = new List<Component>(launcher.bodyTypes ?? new Component[0]);
            types.Add(thrown);
            launcher.bodyTypes = types.ToArray();
            launcher.transform.Position += new Vector3(0.0f, -1.0f, 0.0f);
        }
    }
}
