// Fixtures of the launcher tests: a launcher under the touch router with its
// body prefabs (inactive objects, outside the physics world as prefab assets
// are), a pop effect and an aim line, the launcher's arithmetic read back,
// thrown bodies, and the aim line taken over by preview overrides.
using OrvexEngine;

// On the aim line's object: the body-type message as the line-style selector
// would take it.
public class BodyTypeProbe : MonoBehaviour
{
    void OnBodyTypeChanged(OrvexEngine.Object body) { Journal.Add(name + ".bodyType(" + (body ? body.name : "none") + ")"); }
}

public static class LauncherScenes
{
    // The layer the touch router's rays take in these scenes.
    public const int TouchLayer = 8;
    // World units: the radius of every body.
    public const float BodyRadius = 0.25f;

    static bool watching;

    // Journals the launcher's and the bodies' static events from now on, for
    // the rest of the process.
    public static void Watch()
    {
        if (watching)
            return;
        watching = true;
        Launcher.launched += body => Journal.Add("launched(" + (body ? body.name : "none") + ")");
        Launcher.bodyTypeChanged += type => Journal.Add("bodyTypeChanged(" + (type ? type.name : "none") + ")");
        LaunchedBody.bodyDestroyed += body => Journal.Add("bodyDestroyed(" + body.name + ")");
    }

    // A body prefab: an inactive object tagged as a body with a solid sphere
    // of BodyRadius, a rigid body with the drag, its own well of the charge
    // (its range the sphere), a well receiver, a LaunchedBody and a
    // FlightProbe. Copies of it are active.
    public static LaunchedBody Body(string name, float charge, float drag)
    {
        GameObject body = BenchScene.MakeInactive(name);
        body.tag = GameTexts.BodyTag;
        SphereCollider sphere = WellScenes.Sphere(body, BodyRadius, false);
        Rigidbody rigidbody = body.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        rigidbody.drag = drag;
        ForceWell own = body.AddComponentOfType(typeof(ForceWell)) as ForceWell;
        own.strengthAtOuter = charge;
        own.rangeTrigger = sphere;
        body.AddComponentOfType(typeof(WellReceiver));
        body.AddComponentOfType(typeof(FlightProbe));
        return body.AddComponentOfType(typeof(LaunchedBody)) as LaunchedBody;
    }

    // The main camera at (0, 0, -10), the touch router on TouchLayer, a pop
    // effect ("Pop", journaling where its copies appear) and a launcher at
    // the position, turned by 30 degrees about z, its box a trigger on
    // TouchLayer, with an audio source (stopped) and the bodies "Body A",
    // "Body B", ... of charge -1 and the drag. With an aim line, its child
    // "Aim Line" at its origin carries a line renderer, the aim line and a
    // BodyTypeProbe.
    public static Launcher Make(Vector3 position, int bodies, float drag, bool withAimLine)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        TouchScenes.Router("Router", 1 << TouchLayer, false, false, false);
        GameObject pop = BenchScene.MakeInactive("Pop");
        pop.AddComponentOfType(typeof(ImpactProbe));
        Component[] bodyTypes = new Component[bodies];
        for (int index = 0; index < bodies; ++index)
            bodyTypes[index] = Body("Body " + (char)('A' + index), -1.0f, drag);

        GameObject launcherObject = BenchScene.MakeInactive("Launcher");
        launcherObject.layer = TouchLayer;
        launcherObject.transform.Position = position;
        launcherObject.transform.Rotation = Quaternion.AngleAxis(30.0f, new Vector3(0.0f, 0.0f, 1.0f));
        BenchHooks.SetTrigger(launcherObject.AddComponentOfType(typeof(BoxCollider)) as Collider, true);
        AudioSource source = launcherObject.AddComponentOfType(typeof(AudioSource)) as AudioSource;
        source.clip = AudioClip.CreateClip("Launch sound", 44100, 1, 44100, false, false);
        Launcher launcher = launcherObject.AddComponentOfType(typeof(Launcher)) as Launcher;
        launcher.bodyTypes = bodyTypes;
        launcher.popEffect = pop;
        GameObject aim = null;
        if (withAimLine)
        {
            aim = BenchScene.MakeInactive("Aim Line");
            aim.transform.parent = launcherObject.transform;
            aim.transform.LocalPosition = Vector3.Zero;
            aim.AddComponentOfType(typeof(LineRenderer));
            aim.AddComponentOfType(typeof(AimLine));
            aim.AddComponentOfType(typeof(BodyTypeProbe));
        }
        launcherObject.active = true;
        // The source plays its clip when it wakes.
        source.Stop();
        if (aim)
            aim.active = true;
        return launcher;
    }

    public static Launcher Find() { return BenchScene.Find("Launcher").GetComponent(typeof(Launcher)) as Launcher; }

    public static AimLine FindAimLine() { return BenchScene.Find("Aim Line").GetComponent(typeof(AimLine)) as AimLine; }
}

public static class LauncherChecks
{
    // The launcher at (-5, 0, 0) of the throw tests, bodies of no drag.
    public static void Make(int bodies, bool watch)
    {
        if (watch)
            LauncherScenes.Watch();
        LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), bodies, 0.0f, false);
    }

    public static void SetBounds(float minSpeed, float maxSpeed, float minDrag, float maxDrag)
    {
        Launcher launcher = LauncherScenes.Find();
        launcher.minSpeed = minSpeed;
        launcher.maxSpeed = maxSpeed;
        launcher.minDrag = minDrag;
        launcher.maxDrag = maxDrag;
    }

    public static Vector3 SpeedForDrag(Vector3 drag) { return LauncherScenes.Find().SpeedForDrag(drag); }

    public static Vector3 VelocityToward(Vector3 point) { return LauncherScenes.Find().VelocityToward(point); }

    public static Vector3 AimVelocity() { return LauncherScenes.Find().AimVelocity(); }

    // Moves the launcher to the point and asks whether the main camera sees it.
    public static bool IsOnScreenAt(Vector3 point)
    {
        Launcher launcher = LauncherScenes.Find();
        launcher.transform.Position = point;
        return launcher.IsOnScreen();
    }

    public static Vector3 ReleasePoint() { return LauncherScenes.Find().releasePoint; }

    public static void NextBodyType() { LauncherScenes.Find().NextBodyType(); }

    public static void Pause(bool paused) { GameState.paused = paused; }

    public static void SetSoundVolume(float volume) { GameState.soundVolume = volume; }

    public static bool IsGameStateLauncher() { return GameState.launcher == LauncherScenes.Find(); }

    // "armed=<flag> body=<name or none> launches=<count> index=<body type>".
    public static string State()
    {
        Launcher launcher = LauncherScenes.Find();
        return "armed=" + BenchText.Of(launcher.armed) + " body=" +
               (launcher.currentBody ? launcher.currentBody.name : "none") + " launches=" + launcher.launchCount +
               " index=" + launcher.bodyTypeIndex;
    }

    // The thrown body as it is now: "<name> at <position> turned <x,y,z,w>
    // moving <velocity>".
    public static string Body()
    {
        GameObject body = LauncherScenes.Find().currentBody;
        if (!body)
            return "none";
        Quaternion rotation = body.transform.Rotation;
        return body.name + " at " + BenchText.Of(body.transform.Position) + " turned " + BenchText.Of(rotation.x) +
               "," + BenchText.Of(rotation.y) + "," + BenchText.Of(rotation.z) + "," + BenchText.Of(rotation.w);
    }

    public static Vector3 BodyVelocity() { return LauncherScenes.Find().currentBody.rigidbody.velocity; }

    // Stops the thrown body where it is.
    public static void StopBody() { LauncherScenes.Find().currentBody.rigidbody.velocity = Vector3.Zero; }

    // Whether the launcher's sound plays, and at which volume.
    public static string Sound()
    {
        AudioSource source = LauncherScenes.Find().audio;
        return (BenchHooks.IsPlaying(source) ? "playing" : "silent") + " at " + BenchText.Of(source.volume);
    }
}

public static class LaunchedBodyChecks
{
    // A live copy of "Body A" (made by LauncherChecks.Make) at the origin.
    public static void Spawn()
    {
        GameObject prefab = BenchScene.Find("Body A");
        OrvexEngine.Object.CloneObjectAt(prefab, Vector3.Zero, Quaternion.Identity);
    }

    static LaunchedBody FindCopy()
    {
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(LaunchedBody)))
        {
            LaunchedBody body = found as LaunchedBody;
            if (body && body.gameObject.active)
                return body;
        }
        return null;
    }

    // The name of the live copy, "none" without one.
    public static string Copy()
    {
        LaunchedBody body = FindCopy();
        return body ? body.name : "none";
    }

    public static void DestroyCopy()
    {
        LaunchedBody body = FindCopy();
        if (body)
            OrvexEngine.Object.Destroy(body.gameObject);
    }

    public static bool CopySuppressed() { return FindCopy().suppressEvent; }

    public static void SetStars(int stars) { LevelStats.stars = stars; }
}

// The aim line taken over by overrides "Override 1", "Override 2", ... made
// on the launcher scene with an aim line.
public static class PreviewOverrideChecks
{
    public static void Make()
    {
        LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 3, 0.0f, true);
    }

    // An enabled override previewing the body prefab of the name towards a
    // target at the point.
    public static void Add(string name, string bodyName, Vector3 target, bool armed)
    {
        GameObject gameObject = BenchScene.MakeInactive(name);
        GameObject targetObject = BenchScene.Make(name + " Target");
        targetObject.transform.Position = target;
        AimPreviewOverride preview = gameObject.AddComponentOfType(typeof(AimPreviewOverride)) as AimPreviewOverride;
        preview.bodyKey = BenchScene.Find(bodyName);
        preview.aimLine = LauncherScenes.FindAimLine();
        preview.target = targetObject;
        preview.armed = armed;
        gameObject.active = true;
    }

    public static void SetEnabled(string name, bool enabled)
    {
        (BenchScene.Find(name).GetComponent(typeof(AimPreviewOverride)) as Behaviour).enabled = enabled;
    }

    public static void ForgetLauncher() { GameState.launcher = null; }

    // The object name of the aim line's preview source.
    public static string Source()
    {
        Component source = LauncherScenes.FindAimLine().preview as Component;
        return source ? source.name : "none";
    }

    // "<shown|hidden> <launch velocity>" of the aim line, and the launcher's
    // velocity towards the override's target.
    public static string Aim()
    {
        AimLine aimLine = LauncherScenes.FindAimLine();
        return (aimLine.line.enabled ? "shown " : "hidden ") + BenchText.Of(aimLine.launchVelocity);
    }

    public static string VelocityToTarget(string name)
    {
        return BenchText.Of(LauncherScenes.Find().VelocityToward(BenchScene.Find(name + " Target").transform.Position));
    }
}
