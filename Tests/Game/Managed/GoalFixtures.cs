// Fixtures of the goal tests: a capture zone with real bodies (entry
// velocities, pulls counted from the velocity they add, the lock and what it
// leaves), the goal's completion over collected stars, the view focus
// election, and the core loop from a throw to the finish.
using System.Collections.Generic;
using OrvexEngine;

// On a captured body's child: journals the captured message with where the
// body is then.
public class CapturedProbe : MonoBehaviour
{
    void OnBodyCaptured()
    {
        Transform body = transform.parent;
        Journal.Add(name + ".captured@" + BenchText.Of(body.Position) + " parent=" +
                    (body.parent ? body.parent.name : "none"));
    }
}

public static class CaptureScenes
{
    // World units: the goal zone's trigger radius.
    public const float ZoneRadius = 6.0f;

    // "Goal" at the origin: a trigger sphere of ZoneRadius and a capture zone
    // revealing "Reveal" (inactive, with a child); its captured event is
    // journaled with where the body is at that moment.
    public static CaptureZone Goal()
    {
        GameObject goal = BenchScene.MakeInactive("Goal");
        WellScenes.Sphere(goal, ZoneRadius, true);
        CaptureZone zone = goal.AddComponentOfType(typeof(CaptureZone)) as CaptureZone;
        GameObject reveal = BenchScene.Make("Reveal");
        BenchScene.MakeChild("Reveal Child", reveal);
        reveal.SetActiveRecursively(false);
        zone.revealOnCapture = reveal;
        zone.captured += body =>
        {
            Journal.Add("captured(" + body.name + ")@" + BenchText.Of(body.transform.Position) + " kinematic=" +
                        BenchText.Of(body.rigidbody.isKinematic));
        };
        goal.active = true;
        return zone;
    }

    // A body at the position with the velocity: a solid sphere of 0.25, a
    // rigid body without drag, a view focus target of priority 1, a
    // FlightProbe and a child "<name> Child" with a CapturedProbe.
    public static GameObject Body(string name, Vector3 position, Vector3 velocity)
    {
        GameObject body = BenchScene.MakeInactive(name);
        body.transform.Position = position;
        WellScenes.Sphere(body, 0.25f, false);
        Rigidbody rigidbody = body.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        rigidbody.drag = 0.0f;
        ViewFocusTarget focus = body.AddComponentOfType(typeof(ViewFocusTarget)) as ViewFocusTarget;
        focus.focusPriority = 1;
        body.AddComponentOfType(typeof(FlightProbe));
        GameObject child = BenchScene.MakeChild(name + " Child", body);
        child.transform.LocalPosition = Vector3.Zero;
        child.AddComponentOfType(typeof(CapturedProbe));
        body.active = true;
        rigidbody.velocity = velocity;
        return body;
    }

    public static CaptureZone Zone()
    {
        return BenchScene.Find("Goal").GetComponent(typeof(CaptureZone)) as CaptureZone;
    }
}

public static class CaptureChecks
{
    public static void Goal() { CaptureScenes.Goal(); }

    // The velocity right after capturing a new body "Body" at the position
    // moving at the velocity.
    public static Vector3 EntryVelocity(Vector3 position, Vector3 velocity)
    {
        GameObject body = CaptureScenes.Body("Body", position, velocity);
        CaptureScenes.Zone().Capture(body);
        return body.rigidbody.velocity;
    }

    // A body of the name at rest at the position, captured without drag.
    public static void CaptureAtRest(string name, Vector3 position)
    {
        CaptureZone zone = CaptureScenes.Zone();
        zone.captureDrag = 0.0f;
        zone.Capture(CaptureScenes.Body(name, position, Vector3.Zero));
    }

    // Stops the pull's repeat (a frame must follow, so that the physics
    // applies the pulls of the last frame).
    public static void StopPulling() { CaptureScenes.Zone().CancelInvoke("Pull"); }

    // The pulls the body has had: each adds pullStrength × the fixed step to
    // its speed while it is more than a unit from the centre.
    public static float Pulls(string name)
    {
        CaptureZone zone = CaptureScenes.Zone();
        return BenchScene.Find(name).rigidbody.velocity.Length / (zone.pullStrength * Time.fixedDeltaTime);
    }

    // "<captured body or none> pulling=<flag> reveal=<shown|hidden>".
    public static string Zone()
    {
        CaptureZone zone = CaptureScenes.Zone();
        GameObject reveal = BenchScene.Find("Reveal");
        return (zone.capturedBody ? zone.capturedBody.name : "none") + " pulling=" +
               BenchText.Of(zone.IsInvoking("Pull")) + " reveal=" +
               (reveal.active && reveal.transform.GetChild(0).gameObject.active ? "shown" : "hidden");
    }

    // "<position> parent=<name> kinematic=<flag> enabled=[behaviours enabled]
    // focus=<target of the view focus>": a body's state.
    public static string Body(string name)
    {
        GameObject body = BenchScene.Find(name);
        List<string> enabled = new List<string>();
        foreach (Component component in body.ComponentsOfTypeInChildren(typeof(Behaviour)))
        {
            if ((component as Behaviour).enabled)
                enabled.Add(component.GetType().Name);
        }
        return BenchText.Of(body.transform.Position) + " parent=" +
               (body.transform.parent ? body.transform.parent.name : "none") + " kinematic=" +
               BenchText.Of(body.rigidbody.isKinematic) + " enabled=[" + string.Join(" ", enabled.ToArray()) +
               "] focus=" + (ViewFocus.target ? ViewFocus.target.name : "none");
    }
}

// The goal of a level: "Goal" at the origin with a trigger sphere, a
// collector, a capture zone and the completion showing "Done" (inactive,
// with a child); a launcher ("Launcher", 2 throws) as GameState.launcher.
public static class GoalChecks
{
    static bool watching;

    public static void Make()
    {
        if (!watching)
        {
            watching = true;
            LevelStats.completed += () => Journal.Add("completed(" + LevelStats.stars + ")");
        }
        GameObject launcherObject = BenchScene.Make("Launcher");
        Launcher launcher = launcherObject.AddComponentOfType(typeof(Launcher)) as Launcher;
        launcher.launchCount = 2;
        Goal();
    }

    // The goal alone.
    public static void Goal()
    {
        GameObject goal = BenchScene.MakeInactive("Goal");
        WellScenes.Sphere(goal, 1.0f, true);
        goal.AddComponentOfType(typeof(Collector));
        goal.AddComponentOfType(typeof(CaptureZone));
        GoalCompletion completion = goal.AddComponentOfType(typeof(GoalCompletion)) as GoalCompletion;
        GameObject done = BenchScene.Make("Done");
        BenchScene.MakeChild("Done Child", done);
        done.SetActiveRecursively(false);
        completion.showOnComplete = done;
        goal.active = true;
    }

    // A body at the goal's centre whose collector holds the items of the
    // kinds given by letters (H a star, P an ItemProbe, O a handover item),
    // made as CollectableScenes names them.
    public static void Body(string name, string kinds)
    {
        GameObject body = CaptureScenes.Body(name, Vector3.Zero, Vector3.Zero);
        Collector collector = body.AddComponentOfType(typeof(Collector)) as Collector;
        for (int index = 0; index < kinds.Length; ++index)
            collector.Add(CollectableScenes.ItemNamed(kinds[index] + name + index));
    }

    // "stars=<LevelStats.stars> goal=<items> body=<items> launcher=<exists>
    // state=<GameState.launcher exists> done=<shown|hidden>".
    public static string Result(string name)
    {
        Collector goal = BenchScene.Find("Goal").GetComponent(typeof(Collector)) as Collector;
        Collector body = BenchScene.Find(name).GetComponent(typeof(Collector)) as Collector;
        GameObject done = BenchScene.Find("Done");
        return "stars=" + LevelStats.stars + " goal=" + goal.items.Count + " body=" + body.items.Count +
               " launcher=" + BenchText.Of(BenchScene.Find("Launcher")) + " state=" +
               BenchText.Of(GameState.launcher) + " done=" +
               (done.active && done.transform.GetChild(0).gameObject.active ? "shown" : "hidden");
    }
}

public static class ViewFocusChecks
{
    public static void Offer(int priority, string name) { ViewFocus.Offer(priority, BenchScene.Make(name).transform); }

    // "<target name or none> priority=<p> objects=<count of focus objects>
    // id=<the focus object's instance ID>".
    public static string State()
    {
        int objects = OrvexEngine.Object.FindObjectsOfType(typeof(ViewFocusReset)).Length;
        return (ViewFocus.target ? ViewFocus.target.name : "none") + " priority=" + ViewFocus.priority +
               " objects=" + objects + " name=" + (ViewFocus.focusObject ? ViewFocus.focusObject.name : "none");
    }

    public static int FocusObjectID() { return ViewFocus.focusObject ? ViewFocus.focusObject.GetInstanceID() : 0; }

    // A ViewFocusTarget "Target" of the priority without a focus transform.
    public static void Target(int priority)
    {
        GameObject gameObject = BenchScene.MakeInactive("Target");
        (gameObject.AddComponentOfType(typeof(ViewFocusTarget)) as ViewFocusTarget).focusPriority = priority;
        gameObject.active = true;
    }
}

// The core loop in one level built here: the launcher of LauncherScenes at
// (-5, 0, 0) with one body that carries a collector, its trigger, its clear
// and a view focus target; a star "Star" at the origin on the flight path
// (a trigger sphere of 0.5); the goal "Goal" (GoalChecks' goal) at the
// position.
public static class CoreLoopChecks
{
    public static void Make(Vector3 goalPosition)
    {
        LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 1, 0.0f, false);
        GameObject prefab = BenchScene.Find("Body A");
        prefab.AddComponentOfType(typeof(Collector));
        prefab.AddComponentOfType(typeof(CollectorTrigger));
        prefab.AddComponentOfType(typeof(CollectorClear));
        prefab.AddComponentOfType(typeof(ViewFocusTarget));
        GameObject star = BenchScene.MakeInactive("Star");
        WellScenes.Sphere(star, 0.5f, true);
        star.AddComponentOfType(typeof(HidingCollectable));
        star.active = true;
        GoalChecks.Goal();
        BenchScene.Find("Goal").transform.Position = goalPosition;
    }

    // "star=<shown|hidden> body=<position> in <parent> kinematic=<flag>
    // launcher=<GameState.launcher exists> stars=<LevelStats.stars>"; the
    // body is "none" when no thrown body lives.
    public static string State()
    {
        GameObject body = null;
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(LaunchedBody)))
        {
            LaunchedBody launched = found as LaunchedBody;
            if (launched.gameObject.active)
                body = launched.gameObject;
        }
        string bodyState = "none";
        if (body)
        {
            bodyState = BenchText.Of(body.transform.Position) + " in " +
                        (body.transform.parent ? body.transform.parent.name : "none") + " kinematic=" +
                        BenchText.Of(body.rigidbody.isKinematic);
        }
        return "star=" + (BenchScene.Find("Star").active ? "shown" : "hidden") + " body=" + bodyState +
               " launcher=" + BenchText.Of(GameState.launcher) + " stars=" + LevelStats.stars;
    }

    public static int Score() { return LevelStats.score; }

    // "<best stars>/<best score>" of the bench's level.
    public static string Bests() { return ScoreBook.BestStars(Application.loadedLevelName) + "/" +
                                          ScoreBook.BestScore(Application.loadedLevelName); }
}
