// Fixtures of the aim-line tests: the launcher scene with its aim line fed by
// a scripted preview source, wells in the predicted path, what the line
// renderer was given, the well operation of one predicted step, and the
// benchmark's prediction beside the same arithmetic written inline.
using System.Collections.Generic;
using OrvexEngine;

// A preview source whose answer the test sets.
public class ScriptedPreview : MonoBehaviour, LaunchPreview
{
    public OrvexEngine.Object body;
    public Vector3 velocity;
    public bool armed;

    public LaunchPreviewInfo GetPreview() { return new LaunchPreviewInfo(body, velocity, armed); }
}

// On a well: journals its name at every contact message.
public class ContactJournal : MonoBehaviour
{
    void OnWellContact() { Journal.Add(name); }
}

// On a well: the fixed steps (FlightProbe's count) in which a body entered
// its trigger and first stayed in it.
public class WellTriggerProbe : MonoBehaviour
{
    public static int entered = -1;
    public static int stayed = -1;

    void OnTriggerEnter(Collider other)
    {
        if (entered < 0)
            entered = FlightProbe.step;
    }

    void OnTriggerStay(Collider other)
    {
        if (stayed < 0)
            stayed = FlightProbe.step;
    }
}

public static class AimChecks
{
    static ScriptedPreview scripted;

    // The launcher at the origin with its aim line and one body prefab
    // ("Body A": the charge, radius 0.25, the drag) under the speed bounds;
    // the line's style has a start colour of (1, 0.5, 0, 0.2) and an end
    // colour of (0, 0.25, 1, 0.9). The aim line takes its preview from the
    // scripted source from the next frame on, when its start has run.
    public static void Make(float minSpeed, float maxSpeed, float charge, float drag)
    {
        Launcher launcher = LauncherScenes.Make(Vector3.Zero, 1, drag, true);
        launcher.minSpeed = minSpeed;
        launcher.maxSpeed = maxSpeed;
        (launcher.bodyTypes[0].GetComponent(typeof(ForceWell)) as ForceWell).strengthAtOuter = charge;
        AimLine aimLine = LauncherScenes.FindAimLine();
        aimLine.lineStyle = new LineStyle();
        aimLine.lineStyle.startColor = new Color(1.0f, 0.5f, 0.0f, 0.2f);
        aimLine.lineStyle.endColor = new Color(0.0f, 0.25f, 1.0f, 0.9f);
        scripted = BenchScene.Make("Scripted Preview").AddComponentOfType(typeof(ScriptedPreview)) as ScriptedPreview;
    }

    // The launcher scene of Make without its aim line, at (-5, 0, 0), and an
    // aim line (a line renderer and the aim line) under "Broken Link", an
    // object without a launcher: a level whose aim line lost its launcher.
    public static void MakeWithoutLauncher()
    {
        LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 1, 0.0f, false);
        GameObject parent = BenchScene.Make("Broken Link");
        GameObject aim = BenchScene.MakeInactive("Aim Line");
        aim.transform.parent = parent.transform;
        aim.AddComponentOfType(typeof(LineRenderer));
        aim.AddComponentOfType(typeof(AimLine));
        aim.active = true;
    }

    // The launcher scene of Make without its aim line, at (-5, 0, 0), whose
    // launcher its object still lists while the launcher's link back to that
    // object is broken, as a damaged level can leave it; then an aim line
    // under that object: a level whose aim line's launcher is attached to no
    // game object.
    public static void MakeWithDetachedLauncher()
    {
        Launcher launcher = LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 1, 0.0f, false);
        GameObject parent = launcher.gameObject;
        BenchHooks.BreakGameObjectLink(launcher);
        GameObject aim = BenchScene.MakeInactive("Aim Line");
        aim.transform.parent = parent.transform;
        aim.AddComponentOfType(typeof(LineRenderer));
        aim.AddComponentOfType(typeof(AimLine));
        aim.active = true;
    }

    // What the scripted source answers from now on; the aim line takes it as
    // its source.
    public static void Aim(Vector3 velocity, bool armed, bool withBody)
    {
        scripted.body = withBody ? LauncherScenes.Find().bodyTypes[0] : null;
        scripted.velocity = velocity;
        scripted.armed = armed;
        LauncherScenes.FindAimLine().preview = scripted;
    }

    // A plain or guide well at the point with a range of the radius (no
    // core, scale 1) and the two strengths, tagged as a well or not; with
    // journal, it journals the contact messages it hears.
    public static void Well(string name, bool guide, Vector3 position, float range, float outer, float inner,
                            bool tagged, bool journal)
    {
        ForceWell well = WellScenes.Make(guide ? typeof(GuideWell) : typeof(ForceWell), name, position, 1.0f, range,
                                         -1.0f, false);
        well.strengthAtOuter = outer;
        well.strengthAtInner = inner;
        if (tagged)
            well.gameObject.tag = GameTexts.WellTag;
        if (journal)
            well.gameObject.AddComponentOfType(typeof(ContactJournal));
    }

    // A target at the point for the guide well of the name.
    public static void GuideTarget(string name, Vector3 target)
    {
        GameObject targetObject = BenchScene.Make(name + " Target");
        targetObject.transform.Position = target;
        (WellScenes.Find(name) as GuideWell).guideTarget = targetObject;
    }

    public static int PointCount() { return LauncherScenes.FindAimLine().pointCount; }

    public static Vector3 Point(int index) { return LauncherScenes.FindAimLine().points[index]; }

    public static Vector3 LaunchVelocity() { return LauncherScenes.FindAimLine().launchVelocity; }

    // The well's range grown by the body's radius: where the prediction
    // counts the path as inside it.
    public static float Reach(string name) { return WellScenes.Find(name).OuterRadius + LauncherScenes.BodyRadius; }

    public static Vector3 Centre(string name) { return WellScenes.Find(name).transform.Position; }

    // The velocity after one application of the well to the body (charge as
    // "Body A") at the position with the velocity: the well's own velocity
    // change, times the fixed step, added to the velocity it leaves.
    public static Vector3 Applied(string name, Vector3 position, Vector3 velocity)
    {
        float charge = (LauncherScenes.Find().bodyTypes[0].GetComponent(typeof(ForceWell)) as ForceWell).strengthAtOuter;
        Vector3 change = Vector3.Zero;
        WellScenes.Find(name).ComputeVelocityChange(position, charge, ref velocity, ref change);
        return velocity + change * Time.fixedDeltaTime;
    }

    static LineRenderer Line() { return LauncherScenes.FindAimLine().line; }

    public static bool LineEnabled() { return Line().enabled; }

    public static Vector2 LineWidths()
    {
        Vector2 widths;
        BenchHooks.GetLineWidths(Line(), out widths);
        return widths;
    }

    public static Color32 LineColor(bool end)
    {
        Color32 start;
        Color32 last;
        BenchHooks.GetLineColors(Line(), out start, out last);
        return end ? last : start;
    }

    public static int LinePointCount() { return BenchHooks.GetLinePointCount(Line()); }

    public static Vector3 LinePoint(int index)
    {
        Vector3 point;
        BenchHooks.GetLinePoint(Line(), index, out point);
        return point;
    }

    public static Vector2 TextureOffset() { return Line().material.mainTextureOffset; }
}

// A real throw against the aim line's prediction: the launcher at (-5, 0, 0)
// with its aim line, "Body A" of charge -1 and drag 0.5, and one tagged well
// at (-2.4, 0.8, 0) with a range of 1 and a strength of 300 throughout.
public static class AimFlightChecks
{
    public static void Make()
    {
        FlightProbe.step = -1;
        FlightProbe.velocities.Clear();
        FlightProbe.positions.Clear();
        FlightProbe.entered.Clear();
        FlightProbe.stayed.Clear();
        LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 1, 0.5f, true);
        AimChecks.Well("Well", false, new Vector3(-2.4f, 0.8f, 0.0f), 1.0f, 300.0f, 300.0f, true, true);
        WellTriggerProbe.entered = -1;
        WellTriggerProbe.stayed = -1;
        BenchScene.Find("Well").AddComponentOfType(typeof(WellTriggerProbe));
    }

    public static Vector3 BodyVelocity() { return LauncherScenes.Find().currentBody.rigidbody.velocity; }

    // The body's position at the start of each fixed step since it was
    // thrown.
    public static int Steps() { return FlightProbe.positions.Count; }

    public static Vector3 Position(int index) { return FlightProbe.positions[index]; }

    // The fixed steps in which the body entered the well's trigger and first
    // stayed in it; -1 before.
    public static int Entered() { return WellTriggerProbe.entered; }

    public static int FirstStay() { return WellTriggerProbe.stayed; }
}

// The benchmark's scene and loops: one prediction at 12 units a second along
// +x (32 points) among wells tagged as wells, beside the same steps written
// inline without the aim line.
public static class AimBench
{
    static AimLine aimLine;
    static LaunchPreviewInfo record;
    static Vector3[] points = new Vector3[32];
    static List<ForceWell> wells = new List<ForceWell>(10);
    static List<Vector3> centres = new List<Vector3>(10);
    static List<float> reaches = new List<float>(10);
    static List<bool> insides = new List<bool>(10);

    // The wells (range 0.4, strengths 10) on rows of ten, 0.8 apart along x
    // from x = 1: the path runs through the first row (y = 0.2) and passes
    // the second (y = 1.4) and the third (y = -1) outside their ranges.
    public static void MakeScene(int wellCount)
    {
        AimChecks.Make(5.0f, 12.0f, -1.0f, 0.5f);
        for (int index = 0; index < wellCount; ++index)
        {
            Vector3 position = new Vector3(1.0f + 0.8f * (index % 10), 0.2f + 1.2f * ((index / 10 + 1) % 3 - 1), 0.0f);
            AimChecks.Well("Bench Well " + index, false, position, 0.4f, 10.0f, 10.0f, true, false);
        }
        aimLine = LauncherScenes.FindAimLine();
        record = new LaunchPreviewInfo(LauncherScenes.Find().bodyTypes[0], new Vector3(12.0f, 0.0f, 0.0f), true);
    }

    public static void Predict(int rounds)
    {
        for (int round = 0; round < rounds; ++round)
            aimLine.Predict(record);
    }

    // The same prediction without the aim line's types: the tagged wells
    // collected, their ranges and centres read, then 31 steps of the plain
    // well arithmetic and the contact messages written inline.
    public static void InlinePredict(int rounds)
    {
        const int DontRequireReceiver = 1;
        for (int round = 0; round < rounds; ++round)
        {
            wells.Clear();
            centres.Clear();
            reaches.Clear();
            insides.Clear();
            foreach (ForceWell well in ForceWell.registry)
            {
                if (well && well.gameObject.CompareTag(GameTexts.WellTag))
                    wells.Add(well);
            }
            GameObject body = (record.body as Component).gameObject;
            ForceWell own = body.GetComponent(typeof(ForceWell)) as ForceWell;
            float charge = own.strengthAtOuter;
            float bodyRadius = own.rangeTrigger.radius * own.transform.LocalScale.x;
            for (int index = 0; index < wells.Count; ++index)
            {
                ForceWell well = wells[index];
                centres.Add(well.transform.Position);
                reaches.Add(well.rangeTrigger.radius * well.transform.LocalScale.x + bodyRadius);
                insides.Add(false);
            }
            float step = Time.fixedDeltaTime;
            float damping = 1.0f - body.rigidbody.drag * step;
            Vector3 velocity = record.velocity;
            Vector3 position = aimLine.transform.Position;
            points[0] = position;
            for (int point = 1; point < points.Length; ++point)
            {
                for (int index = 0; index < wells.Count; ++index)
                {
                    Vector3 offset = centres[index] - position;
                    float reach = reaches[index];
                    if (reach * reach < offset.LengthSquared)
                    {
                        insides[index] = false;
                        continue;
                    }
                    ForceWell well = wells[index];
                    well.BroadcastMessage(GameTexts.WellContactMessage, DontRequireReceiver);
                    if (!insides[index])
                    {
                        insides[index] = true;
                        continue;
                    }
                    float inner = well.transform.LocalScale.x * 0.5f;
                    float strength = well.strengthAtInner + (offset.Length - inner) / (reaches[index] - bodyRadius - inner) *
                                                                (well.strengthAtOuter - well.strengthAtInner);
                    float signedStrength = ScalarMath.SignOf(charge) * strength > 0.0f ? -ScalarMath.Absolute(strength)
                                                                                         : ScalarMath.Absolute(strength);
                    offset.z = 0.0f;
                    velocity = velocity + offset.Normalized * signedStrength * step * step;
                }
                position = position + velocity * step;
                velocity = velocity * damping;
                points[point] = position;
            }
        }
    }
}
