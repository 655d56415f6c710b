// Fixtures of the force-well tests: wells made in code with their sphere
// colliders, the well arithmetic read back as text, and flights of a real
// body through a well's range with what each fixed step saw.
using System.Collections.Generic;
using OrvexEngine;

public static class WellScenes
{
    // A well of the type at the point: on an inactive object, so that the
    // fields are set before it wakes. Spheres of radius rangeRadius (a
    // trigger) and, when solidRadius is not negative, solidRadius (solid);
    // solidFirst puts the solid sphere first.
    public static ForceWell Make(System.Type type, string name, Vector3 position, float scale, float rangeRadius,
                                 float solidRadius, bool solidFirst)
    {
        GameObject gameObject = BenchScene.MakeInactive(name);
        gameObject.transform.Position = position;
        gameObject.transform.LocalScale = new Vector3(scale, scale, scale);
        if (solidRadius >= 0.0f && solidFirst)
            Sphere(gameObject, solidRadius, false);
        Sphere(gameObject, rangeRadius, true);
        if (solidRadius >= 0.0f && !solidFirst)
            Sphere(gameObject, solidRadius, false);
        ForceWell well = gameObject.AddComponentOfType(type) as ForceWell;
        gameObject.active = true;
        return well;
    }

    public static SphereCollider Sphere(GameObject gameObject, float radius, bool trigger)
    {
        SphereCollider sphere = BenchHooks.AddSphereCollider(gameObject);
        sphere.radius = radius;
        BenchHooks.SetTrigger(sphere, trigger);
        return sphere;
    }

    public static ForceWell Find(string name) { return BenchScene.Find(name).GetComponent(typeof(ForceWell)) as ForceWell; }
}

public static class WellArithmetic
{
    // A plain well at (3, 2, 0) with the default strengths; one frame later
    // its start has found its colliders.
    public static void MakePlain(float scale, float rangeRadius, float solidRadius, bool solidFirst)
    {
        WellScenes.Make(typeof(ForceWell), "Plain", new Vector3(3.0f, 2.0f, 0.0f), scale, rangeRadius, solidRadius,
                        solidFirst);
    }

    public static float Outer() { return WellScenes.Find("Plain").OuterRadius; }

    public static float Inner() { return WellScenes.Find("Plain").InnerRadius; }

    public static float StrengthAt(float distance) { return WellScenes.Find("Plain").StrengthAt(distance); }

    // Which spheres the start took, by their radii: "range=<radius>
    // solid=<radius or none>".
    public static string FoundColliders()
    {
        ForceWell well = WellScenes.Find("Plain");
        return "range=" + (well.rangeTrigger ? BenchText.Of(well.rangeTrigger.radius) : "none") +
               " solid=" + (well.solidCollider ? BenchText.Of(well.solidCollider.radius) : "none");
    }

    public static float SignedStrength(float outer, float inner, float charge, float distance)
    {
        ForceWell well = WellScenes.Find("Plain");
        well.strengthAtOuter = outer;
        well.strengthAtInner = inner;
        return ForceWell.SignedStrength(well.transform.Position + new Vector3(0.0f, distance, 0.0f), charge, well);
    }

    public static Vector3 DirectionTo(Vector3 position) { return WellScenes.Find("Plain").DirectionTo(position); }

    // A plain well and an attractor well alike at the origin: range 4, core
    // 1, the strengths given.
    public static void MakePair(float outer, float inner)
    {
        foreach (System.Type type in new System.Type[] { typeof(ForceWell), typeof(AttractorWell) })
        {
            ForceWell well = WellScenes.Make(type, type.Name, Vector3.Zero, 1.0f, 4.0f, 1.0f, false);
            well.strengthAtOuter = outer;
            well.strengthAtInner = inner;
        }
    }

    public static Vector3 Acceleration(string wellName, Vector3 position, float charge)
    {
        return WellScenes.Find(wellName).SignedAcceleration(position, charge);
    }

    static Vector3 velocityAfter;

    // The change of the well's own ComputeVelocityChange for a velocity of
    // (1, 2, 3), which VelocityAfter reads back afterwards.
    public static Vector3 VelocityChange(string wellName, Vector3 position, float charge)
    {
        velocityAfter = new Vector3(1.0f, 2.0f, 3.0f);
        Vector3 change = Vector3.Zero;
        WellScenes.Find(wellName).ComputeVelocityChange(position, charge, ref velocityAfter, ref change);
        return change;
    }

    public static Vector3 VelocityAfter() { return velocityAfter; }
}

// A guide well whose acceleration the test gives: it reaches the steering
// with changes the strengths cannot make.
public class ScriptedGuideWell : GuideWell
{
    public Vector3 acceleration;

    public override Vector3 SignedAcceleration(Vector3 position, float charge) { return acceleration; }
}

// A guide well at the origin (range 4, core 1), its target at (10, 0, 0).
public static class GuideChecks
{
    static GuideWell guide;
    static Vector3 velocity;
    static Vector3 inherited;

    public static void Make(float outer, float inner, float pullLimit, bool logSteering, bool withTarget)
    {
        Make(typeof(GuideWell), outer, inner, pullLimit, logSteering, withTarget);
    }

    // The scripted guide well with its acceleration.
    public static void MakeScripted(Vector3 acceleration, bool logSteering)
    {
        Make(typeof(ScriptedGuideWell), 700.0f, 500.0f, 15.0f, logSteering, true);
        (guide as ScriptedGuideWell).acceleration = acceleration;
    }

    static void Make(System.Type type, float outer, float inner, float pullLimit, bool logSteering, bool withTarget)
    {
        guide = WellScenes.Make(type, "Guide", Vector3.Zero, 1.0f, 4.0f, 1.0f, false) as GuideWell;
        guide.strengthAtOuter = outer;
        guide.strengthAtInner = inner;
        guide.pullAngleLimit = pullLimit;
        guide.logSteering = logSteering;
        if (!withTarget)
            return;
        guide.guideTarget = BenchScene.Make("Guide Target");
        guide.guideTarget.transform.Position = new Vector3(10.0f, 0.0f, 0.0f);
    }

    // The guide's change for a charge at the position with the velocity
    // (the change passed in holds a value the operation must replace); the
    // velocity it leaves is read by Velocity, the change of the plain well's
    // operation (the acceleration times the fixed step) by Inherited.
    public static Vector3 Change(Vector3 position, float charge, Vector3 velocityIn)
    {
        velocity = velocityIn;
        inherited = guide.SignedAcceleration(position, charge) * Time.fixedDeltaTime;
        Vector3 change = new Vector3(7.0f, 7.0f, 7.0f);
        guide.ComputeVelocityChange(position, charge, ref velocity, ref change);
        return change;
    }

    public static Vector3 Velocity() { return velocity; }

    public static Vector3 Inherited() { return inherited; }
}

// On a thrown body: what each fixed step saw. FixedUpdate records the
// velocity and position the step starts with; the trigger messages of the
// step's physics are recorded under the step's index.
public class FlightProbe : MonoBehaviour
{
    public static int step = -1;
    public static List<Vector3> velocities = new List<Vector3>();
    public static List<Vector3> positions = new List<Vector3>();
    public static List<int> entered = new List<int>();
    public static List<int> stayed = new List<int>();

    void FixedUpdate()
    {
        ++step;
        velocities.Add(rigidbody.velocity);
        positions.Add(transform.Position);
    }

    void OnTriggerEnter(Collider other) { entered.Add(step); }

    void OnTriggerStay(Collider other) { stayed.Add(step); }
}

// On a well and its child: the fixed steps in which the well contact message
// came.
public class ContactProbe : MonoBehaviour
{
    public List<int> steps = new List<int>();

    void OnWellContact() { steps.Add(FlightProbe.step); }
}

public static class FlightChecks
{
    public const float VelocityScale = 0.995f;
    const int WellLayer = 12;

    static ForceWell well;
    static ForceWell body;

    // A well at the origin on layer 12 (range 3, no core, strengths 20 at
    // the outer and 10 at the inner radius, velocity scale 0.995) with a
    // child; both journal the contact message. A body of charge -1 (pulled)
    // and radius 0.25 flies along +x at 5 units a second, 0.5 above the
    // centre, from x = -6. ignoreWellLayer lists the well's layer among the
    // body's ignored layers (with another before it).
    public static void Make(bool ignoreWellLayer)
    {
        FlightProbe.step = -1;
        FlightProbe.velocities.Clear();
        FlightProbe.positions.Clear();
        FlightProbe.entered.Clear();
        FlightProbe.stayed.Clear();

        well = WellScenes.Make(typeof(ForceWell), "Well", Vector3.Zero, 1.0f, 3.0f, -1.0f, false);
        well.gameObject.layer = WellLayer;
        well.strengthAtOuter = 20.0f;
        well.strengthAtInner = 10.0f;
        well.velocityScale = VelocityScale;
        well.gameObject.AddComponentOfType(typeof(ContactProbe));
        BenchScene.MakeChild("Well Child", well.gameObject).AddComponentOfType(typeof(ContactProbe));

        GameObject bodyObject = BenchScene.MakeInactive("Body");
        bodyObject.transform.Position = new Vector3(-6.0f, 0.5f, 0.0f);
        WellScenes.Sphere(bodyObject, 0.25f, false);
        Rigidbody rigidbody = bodyObject.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        body = bodyObject.AddComponentOfType(typeof(ForceWell)) as ForceWell;
        body.strengthAtOuter = -1.0f;
        WellReceiver receiver = bodyObject.AddComponentOfType(typeof(WellReceiver)) as WellReceiver;
        receiver.notifyWell = true;
        receiver.ignoredLayers = ignoreWellLayer ? new int[] { 3, WellLayer } : new int[] { 3 };
        bodyObject.AddComponentOfType(typeof(FlightProbe));
        bodyObject.active = true;
        rigidbody.velocity = new Vector3(5.0f, 0.0f, 0.0f);
    }

    public static int Steps() { return FlightProbe.velocities.Count; }

    public static Vector3 Velocity(int index) { return FlightProbe.velocities[index]; }

    public static Vector3 Position(int index) { return FlightProbe.positions[index]; }

    // The well's acceleration on the body at the position the step started
    // with.
    public static Vector3 Acceleration(int index)
    {
        return well.SignedAcceleration(FlightProbe.positions[index], body.strengthAtOuter);
    }

    public static string Entered() { return Join(FlightProbe.entered); }

    public static string Stayed() { return Join(FlightProbe.stayed); }

    public static string Contacts(string name)
    {
        return Join((BenchScene.Find(name).GetComponent(typeof(ContactProbe)) as ContactProbe).steps);
    }

    static string Join(List<int> steps)
    {
        string[] texts = new string[steps.Count];
        for (int index = 0; index < steps.Count; ++index)
            texts[index] = steps[index].ToString();
        return string.Join(" ", texts);
    }
}

// The benchmark's scene and loops: one body inside the ranges of 20 wells;
// per fixed step each well's ApplyTo on the body, beside the same arithmetic
// and engine calls written inline.
public static class WellBench
{
    public const int Wells = 20;
    const int AccelerationForceMode = 5;

    static ForceWell[] wells;
    static ForceWell body;

    // Wells of range 40 and core 1 on a 5 × 4 grid of spacing 3 about the
    // origin; the body (charge -1) at rest near the middle.
    public static void MakeScene()
    {
        wells = new ForceWell[Wells];
        for (int index = 0; index < Wells; ++index)
        {
            Vector3 position = new Vector3((index % 5 - 2) * 3.0f, (index / 5 - 1.5f) * 3.0f, 0.0f);
            wells[index] = WellScenes.Make(typeof(ForceWell), "Bench Well " + index, position, 1.0f, 40.0f, 1.0f, false);
        }
        GameObject bodyObject = BenchScene.MakeInactive("Bench Body");
        bodyObject.transform.Position = new Vector3(0.5f, 0.25f, 0.0f);
        WellScenes.Sphere(bodyObject, 0.25f, false);
        bodyObject.AddComponentOfType(typeof(Rigidbody));
        body = bodyObject.AddComponentOfType(typeof(ForceWell)) as ForceWell;
        body.strengthAtOuter = -1.0f;
        bodyObject.active = true;
    }

    public static void ApplySteps(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            for (int index = 0; index < Wells; ++index)
                wells[index].ApplyTo(body);
        }
    }

    // What ApplyTo does for a plain well, without the virtual calls and
    // existence tests: the same engine reads and writes per application.
    public static void InlineSteps(int steps)
    {
        float step = Time.fixedDeltaTime;
        for (int round = 0; round < steps; ++round)
        {
            for (int index = 0; index < Wells; ++index)
            {
                ForceWell well = wells[index];
                Rigidbody rigidbody = body.rigidbody;
                Vector3 velocity = rigidbody.velocity;
                Vector3 position = body.transform.Position;
                Transform wellTransform = well.transform;
                Vector3 offset = wellTransform.Position - position;
                float inner = well.solidCollider.radius;
                float outer = well.rangeTrigger.radius * wellTransform.LocalScale.x;
                float strength = well.strengthAtInner + (offset.Length - inner) / (outer - inner) *
                                                            (well.strengthAtOuter - well.strengthAtInner);
                float signedStrength = ScalarMath.SignOf(body.strengthAtOuter) * strength > 0.0f
                                           ? -ScalarMath.Absolute(strength)
                                           : ScalarMath.Absolute(strength);
                offset.z = 0.0f;
                Vector3 change = offset.Normalized * signedStrength * step;
                rigidbody.velocity = velocity * well.velocityScale;
                rigidbody.AddForce(change, AccelerationForceMode);
            }
        }
    }

    public static void ResetBody() { body.rigidbody.velocity = new Vector3(1.0f, 2.0f, 0.0f); }
}

public static class RegistryChecks
{
    // Plain, attractor, guide and stepped wells on objects of their own.
    public static void Make()
    {
        WellScenes.Make(typeof(ForceWell), "Plain", Vector3.Zero, 1.0f, 4.0f, 1.0f, false);
        WellScenes.Make(typeof(AttractorWell), "Attractor", Vector3.Zero, 1.0f, 4.0f, 1.0f, false);
        WellScenes.Make(typeof(GuideWell), "Guide", Vector3.Zero, 1.0f, 4.0f, 1.0f, false);
        WellScenes.Make(typeof(SteppedWell), "Stepped", Vector3.Zero, 1.0f, 4.0f, 1.0f, false);
    }

    public static void SetEnabled(string name, bool enabled) { WellScenes.Find(name).enabled = enabled; }

    public static void SetActive(string name, bool active) { BenchScene.Find(name).active = active; }

    // The registry's wells by object name, in order.
    public static string Names()
    {
        string text = "";
        foreach (ForceWell well in ForceWell.registry)
            text += (text.Length > 0 ? " " : "") + (well ? well.name : "dead");
        return text;
    }
}
