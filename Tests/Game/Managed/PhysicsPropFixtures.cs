// Fixtures of the physics prop tests: a hazard, or two overlapping ones, with
// a body resting on it, a started and a kicked body, sleepers in and out of a
// camera's view, a hinge and a held body under gravity, an orbiter, a moved
// child and a velocity marker. Positions are read to two decimals
// (CopyProbe.Rounded): contacts and integration leave rounding noise.
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;

public static class PropScenes
{
    static GameObject Sphere(string name, Vector3 position, float radius)
    {
        GameObject body = BenchScene.MakeInactive(name);
        body.transform.Position = position;
        BenchHooks.AddSphereCollider(body).radius = radius;
        body.AddComponentOfType<Rigidbody>();
        return body;
    }

    static Rigidbody BodyOf(string name) { return BenchScene.Find(name).GetComponent<Rigidbody>(); }

    // A hazard "Hazard" (a unit box at the origin, contact time as given,
    // destroying "Body", leaving "Splash") and a body "Body" (radius 0.5,
    // tagged "Body") sinking 0.01 into its top from the first step.
    public static void MakeHazard(float contactTime)
    {
        MakeHazards(contactTime, new Vector3[] { Vector3.Zero });
    }

    // Two such hazards, "Hazard" and "Hazard 2", a quarter of a unit to
    // either side of the origin: they overlap under the body, which sinks
    // into both tops in the same step.
    public static void MakeHazardPair(float contactTime)
    {
        MakeHazards(contactTime, new Vector3[] { new Vector3(-0.25f, 0.0f, 0.0f), new Vector3(0.25f, 0.0f, 0.0f) });
    }

    static void MakeHazards(float contactTime, Vector3[] positions)
    {
        GameObject splash = BenchScene.Make("Splash");
        splash.transform.Position = new Vector3(0.0f, 0.0f, 100.0f);
        splash.AddComponentOfType<CopyProbe>();
        for (int index = 0; index < positions.Length; ++index)
        {
            GameObject hazard = BenchScene.MakeInactive(index == 0 ? "Hazard" : "Hazard " + (index + 1));
            hazard.transform.Position = positions[index];
            hazard.AddComponentOfType<BoxCollider>();
            ContactDestroyer destroyer = hazard.AddComponentOfType<ContactDestroyer>();
            destroyer.tags = new string[] { GameTexts.BodyTag };
            destroyer.contactTime = contactTime;
            destroyer.effectPrefab = splash;
            hazard.active = true;
        }
        PlaceBody(0.0f);
        CopyProbe.copies.Clear();
    }

    // A body "Body" as MakeHazard places it, at x: on the pair's "Hazard"
    // alone at -0.6, on its "Hazard 2" alone at 0.6.
    public static void PlaceBody(float x)
    {
        GameObject body = Sphere("Body", new Vector3(x, 0.99f, 0.0f), 0.5f);
        body.tag = GameTexts.BodyTag;
        body.active = true;
    }

    // Destroys the body as a script of the game would (its pop).
    public static void DestroyBody() { Object.Destroy(BenchScene.Find("Body")); }

    // "<Body active|missing> timer=<seconds>".
    public static string Hazard()
    {
        ContactDestroyer destroyer = BenchScene.Find("Hazard").GetComponent<ContactDestroyer>();
        return BenchScene.Active("Body") + " timer=" + CopyProbe.Rounded(destroyer.timer);
    }

    // "active" or "missing": the body "Body".
    public static string BodyState() { return BenchScene.Active("Body"); }

    // Lifts the body well clear of the hazard, at rest.
    public static void Lift()
    {
        Rigidbody body = BodyOf("Body");
        body.transform.Position = new Vector3(0.0f, 5.0f, 0.0f);
        body.velocity = Vector3.Zero;
    }

    // A body with a RandomStartVelocity between the two velocities.
    public static void MakeStarter(Vector3 velocityA, Vector3 velocityB)
    {
        GameObject body = Sphere("Started", Vector3.Zero, 0.5f);
        RandomStartVelocity starter = body.AddComponentOfType<RandomStartVelocity>();
        starter.velocityA = velocityA;
        starter.velocityB = velocityB;
        body.active = true;
    }

    public static string Velocity(string name) { return CopyProbe.Rounded(BodyOf(name).velocity); }

    // A body "Kicked" with a RandomKicker of kick (1, 0, 0), the delays and
    // the speed limit (not a number: the default).
    public static void MakeKicker(float minDelay, float maxDelay, float maxSpeed)
    {
        GameObject body = Sphere("Kicked", new Vector3(0.0f, -50.0f, 0.0f), 0.5f);
        RandomKicker kicker = body.AddComponentOfType<RandomKicker>();
        kicker.body = body.GetComponent<Rigidbody>();
        kicker.kick = new Vector3(1.0f, 0.0f, 0.0f);
        kicker.minDelay = minDelay;
        kicker.maxDelay = maxDelay;
        if (!float.IsNaN(maxSpeed))
            kicker.maxSpeed = maxSpeed;
        body.active = true;
    }

    public static float KickedSpeed() { return BodyOf("Kicked").velocity.x; }

    public static void SetKinematic(string name, bool kinematic) { BodyOf(name).isKinematic = kinematic; }

    // An orthographic main camera of half height 2.5 at (0, 0, -10) and
    // "Sleeper" with OffscreenSleep over its children "Seen" (a sprite with a
    // body, in view at the origin) and "Bare" (a body without a renderer).
    public static void MakeSleepers()
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        GameObject sleeper = BenchScene.MakeInactive("Sleeper");
        ShapeSet set = BenchSprites.MakeSet("Sleeper Set", BenchSprites.Quad("q", 0.0f, 0.0f, 1.0f, 1.0f,
                                                                             BenchSprites.PanelTexels));
        AtlasShapeMesh seen = BenchSprites.MakeSprite<AtlasShapeMesh>("Seen", set, Vector3.Zero);
        seen.gameObject.AddComponentOfType<Rigidbody>();
        BenchSprites.Wake(seen);
        seen.transform.parent = sleeper.transform;
        GameObject bare = BenchScene.MakeChild("Bare", sleeper);
        bare.AddComponentOfType<Rigidbody>();
        sleeper.AddComponentOfType<OffscreenSleep>();
        sleeper.active = true;
    }

    public static void MoveTo(string name, Vector3 position) { BenchScene.Find(name).transform.Position = position; }

    // "<Seen kinematic|dynamic> <Bare kinematic|dynamic> bodies=<n>".
    public static string Sleep()
    {
        OffscreenSleep sleep = BenchScene.Find("Sleeper").GetComponent<OffscreenSleep>();
        return State("Seen") + " " + State("Bare") + " bodies=" + sleep.bodies.Count;
    }

    static string State(string name) { return BodyOf(name).isKinematic ? "kinematic" : "dynamic"; }

    // "Hanging": a body of mass 1 at the origin on a hinge to the world with a
    // FragileJoint, and "Held": a kinematic body at (5, 0, 0) with a
    // KinematicRelease.
    public static void MakeHolders()
    {
        GameObject hanging = Sphere("Hanging", Vector3.Zero, 0.5f);
        HingeJoint hinge = hanging.AddComponentOfType<HingeJoint>();
        hanging.AddComponentOfType<FragileJoint>().joint = hinge;
        hanging.active = true;
        GameObject held = Sphere("Held", new Vector3(5.0f, 0.0f, 0.0f), 0.5f);
        held.GetComponent<Rigidbody>().isKinematic = true;
        held.AddComponentOfType<KinematicRelease>().body = held.GetComponent<Rigidbody>();
        held.active = true;
    }

    // The messages of the level that weaken and release.
    public static void Weaken() { BenchScene.Find("Hanging").SendMessage(GameTexts.WeakenJointMessage); }

    public static void Release() { BenchScene.Find("Held").SendMessage(GameTexts.ReleaseBodyMessage); }

    // "<hinge present|gone> hanging=<y> held=<y>".
    public static string Holders()
    {
        bool hinged = BenchScene.Find("Hanging").GetComponent<HingeJoint>();
        return (hinged ? "present" : "gone") + " hanging=" + CopyProbe.Rounded(BenchScene.Find("Hanging").transform.Position.y) +
               " held=" + CopyProbe.Rounded(BenchScene.Find("Held").transform.Position.y);
    }

    // "Center" at the origin and "Orbiter" at the point orbiting it.
    public static void MakeOrbiter(Vector3 position)
    {
        BenchScene.Make("Center");
        GameObject orbiter = BenchScene.MakeInactive("Orbiter");
        orbiter.transform.Position = position;
        orbiter.AddComponentOfType<Orbiter>().center = BenchScene.Find("Center");
        orbiter.active = true;
    }

    // "axis=<axis, three decimals> at=<position>".
    public static string Orbit()
    {
        Orbiter orbiter = BenchScene.Find("Orbiter").GetComponent<Orbiter>();
        Vector3 axis = orbiter.axis;
        return "axis=(" + axis.x.ToString("F3", CultureInfo.InvariantCulture) + ", " +
               axis.y.ToString("F3", CultureInfo.InvariantCulture) + ", " +
               axis.z.ToString("F3", CultureInfo.InvariantCulture) + ") at=" + CopyProbe.Rounded(orbiter.transform.Position);
    }

    // "Moved" at the local (and world) position (1, 2, 3) with a
    // ReparentOnStart to "New Parent" at (10, 0, 0).
    public static void MakeReparent()
    {
        BenchScene.Make("New Parent").transform.Position = new Vector3(10.0f, 0.0f, 0.0f);
        GameObject moved = BenchScene.MakeInactive("Moved");
        moved.transform.Position = new Vector3(1.0f, 2.0f, 3.0f);
        moved.AddComponentOfType<ReparentOnStart>().newParent = BenchScene.Find("New Parent").transform;
        moved.active = true;
    }

    // "<parent name or none> local=<local> world=<world>".
    public static string Reparented()
    {
        Transform moved = BenchScene.Find("Moved").transform;
        return (moved.parent ? moved.parent.name : "none") + " local=" + CopyProbe.Rounded(moved.LocalPosition) +
               " world=" + CopyProbe.Rounded(moved.Position);
    }

    // "Falling" (a free body at (0, 50, 0)) and "Marker" showing its velocity
    // at scale 2.
    public static void MakeMarker()
    {
        GameObject falling = Sphere("Falling", new Vector3(0.0f, 50.0f, 0.0f), 0.5f);
        falling.active = true;
        GameObject marker = BenchScene.MakeInactive("Marker");
        VelocityMarker velocityMarker = marker.AddComponentOfType<VelocityMarker>();
        velocityMarker.body = falling.transform;
        velocityMarker.scale = 2.0f;
        marker.active = true;
    }

    // "<marker's local position>|<the body's velocity × 2>".
    public static string Marker()
    {
        Vector3 velocity = BodyOf("Falling").velocity;
        return CopyProbe.Rounded(BenchScene.Find("Marker").transform.LocalPosition) + "|" + CopyProbe.Rounded(velocity * 2.0f);
    }

    public static void Clear()
    {
        CopyProbe.DestroyCopies();
        BenchScene.Clear();
    }
}
