// Fixtures of the stepped-well tests: stepped wells made in code with their
// steps, sound and impact effect, the components that follow them (step and
// lock indicators, goal-group checks, the lock tap, the hit relay) and what
// their events and effects journal.
using System;
using System.Reflection;
using OrvexEngine;

// On the impact effect: every copy journals where it appeared and how it is
// turned.
public class ImpactProbe : MonoBehaviour
{
    void Awake()
    {
        Quaternion rotation = transform.Rotation;
        Journal.Add(name + "@" + BenchText.Of(transform.Position) + "/" + BenchText.Of(rotation.x) + "," +
                    BenchText.Of(rotation.y) + "," + BenchText.Of(rotation.z) + "," + BenchText.Of(rotation.w));
    }
}

// Journals every collision enter its object receives:
// "<object>.enter(<other object>)".
public class EnterProbe : MonoBehaviour
{
    void OnCollisionEnter(Collision collision)
    {
        GameObject other = collision != null ? collision.gameObject : null;
        Journal.Add(name + ".enter(" + (other ? other.name : "none") + ")");
    }
}

// A behaviour the lock indicator switches.
public class LampProbe : MonoBehaviour
{
}

// Journals a fire press in every frame that has one.
public class FirePressProbe : MonoBehaviour
{
    void Update()
    {
        if (ButtonInput.ButtonDown(GameTexts.FireButton))
            Journal.Add(name + ".fire");
    }
}

public static class SteppedScenes
{
    // The steps every well made here has: keys 0, 1, 2 and 4 (a gap at 3);
    // strengths 100 × key + 10 outside and + 5 inside, range radius key + 1.
    static readonly int[] StepKeys = { 0, 1, 2, 4 };

    static bool watchingLocks;

    static WellStep[] Steps()
    {
        WellStep[] steps = new WellStep[StepKeys.Length];
        for (int index = 0; index < steps.Length; ++index)
        {
            int key = StepKeys[index];
            steps[index] = new WellStep();
            steps[index].key = key;
            steps[index].strengthAtOuter = 100.0f * key + 10.0f;
            steps[index].strengthAtInner = 100.0f * key + 5.0f;
            steps[index].radius = key + 1.0f;
        }
        return steps;
    }

    // A stepped well at the point (a trigger range and a solid core of
    // radius 0.5), at the step, with a silent audio source of a one-second
    // clip at volume 0.5 and an impact effect (a live object with an
    // ImpactProbe, turned by 90 degrees about z). Its step changes and every
    // well's lock changes are journaled.
    public static SteppedWell Make(string name, Vector3 position, int step, bool lockable)
    {
        if (!watchingLocks)
        {
            watchingLocks = true;
            SteppedWell.lockChanged += (sender, args) => Journal.Add("lockChanged(" + (sender as SteppedWell).name + ")");
        }
        GameObject effect = BenchScene.Find("Impact");
        if (!effect)
        {
            effect = BenchScene.MakeInactive("Impact");
            effect.transform.Rotation = Quaternion.AngleAxis(90.0f, new Vector3(0.0f, 0.0f, 1.0f));
            effect.AddComponentOfType(typeof(ImpactProbe));
            effect.active = true;
        }

        GameObject gameObject = BenchScene.MakeInactive(name);
        gameObject.transform.Position = position;
        WellScenes.Sphere(gameObject, 1.0f, true);
        WellScenes.Sphere(gameObject, 0.5f, false);
        AudioSource source = gameObject.AddComponentOfType(typeof(AudioSource)) as AudioSource;
        source.clip = AudioClip.CreateClip(name + " sound", 44100, 1, 44100, false, false);
        source.volume = 0.5f;
        SteppedWell well = gameObject.AddComponentOfType(typeof(SteppedWell)) as SteppedWell;
        well.steps = Steps();
        well.currentStep = step;
        well.lockable = lockable;
        well.impactEffect = effect;
        well.stepChanged += key => Journal.Add("stepChanged(" + key + ")");
        gameObject.active = true;
        // The source plays its clip when it wakes; the well starts in the
        // next frame on a silent source.
        source.Stop();
        return well;
    }

    public static SteppedWell Find(string name) { return BenchScene.Find(name).GetComponent(typeof(SteppedWell)) as SteppedWell; }

    // A body's own well with the charge, at the point, without physics.
    public static ForceWell Body(float charge, Vector3 position)
    {
        GameObject gameObject = BenchScene.MakeInactive("Body");
        gameObject.transform.Position = position;
        ForceWell body = gameObject.AddComponentOfType(typeof(ForceWell)) as ForceWell;
        body.strengthAtOuter = charge;
        gameObject.active = true;
        return body;
    }
}

public static class SteppedChecks
{
    public static void Make(int step, bool lockable) { SteppedScenes.Make("Well", Vector3.Zero, step, lockable); }

    public static void Lock(bool value) { SteppedScenes.Find("Well").SetLocked(value); }

    public static void LockSteps(bool value) { GameState.inputLocked = value; }

    public static void Hit(float charge) { SteppedScenes.Find("Well").OnBodyHit(SteppedScenes.Body(charge, new Vector3(1.0f, 2.0f, 0.0f))); }

    public static void SetStep(string name, int key) { SteppedScenes.Find(name).SetStep(key); }

    // "step=<key> outer=<strength> inner=<strength> radius=<range radius>
    // locked=<flag>"
    public static string State()
    {
        SteppedWell well = SteppedScenes.Find("Well");
        return "step=" + well.currentStep + " outer=" + BenchText.Of(well.strengthAtOuter) + " inner=" +
               BenchText.Of(well.strengthAtInner) + " radius=" + BenchText.Of(well.rangeTrigger.radius) +
               " locked=" + BenchText.Of(well.IsLocked());
    }

    // "mute=<flag> volume=<volume> playing=<flag>"
    public static string Sound()
    {
        AudioSource source = BenchScene.Find("Well").audio;
        return "mute=" + BenchText.Of(source.mute) + " volume=" + BenchText.Of(source.volume) +
               " playing=" + BenchText.Of(BenchHooks.IsPlaying(source));
    }

    public static void Stop() { BenchScene.Find("Well").audio.Stop(); }

    public static void SetSoundVolume(float volume) { GameState.SoundVolume = volume; }
}

public static class FollowerChecks
{
    // Wells "A" (step 1) and "B" (step 2); a step indicator that hides
    // itself ("Step Shown", keys 2 and 4, a child "Step Child"), one that
    // hides only its own flag ("Step Flag", key 1, a child "Flag Child"),
    // and a lock indicator on "A" that hides itself with the lamp object
    // "Lamp" and switches a LampProbe on it.
    public static void Make()
    {
        SteppedWell a = SteppedScenes.Make("A", Vector3.Zero, 1, true);
        SteppedScenes.Make("B", new Vector3(5.0f, 0.0f, 0.0f), 2, true);

        Indicator("Step Shown", "Step Child", a, new int[] { 2, 4 }, true);
        Indicator("Step Flag", "Flag Child", a, new int[] { 1 }, false);

        GameObject lamp = BenchScene.Make("Lamp");
        LampProbe probe = lamp.AddComponentOfType(typeof(LampProbe)) as LampProbe;
        GameObject mirror = BenchScene.MakeInactive("Lock Shown");
        WellLockIndicator indicator = mirror.AddComponentOfType(typeof(WellLockIndicator)) as WellLockIndicator;
        indicator.well = a;
        indicator.objects = new GameObject[] { mirror, lamp };
        indicator.behaviours = new Behaviour[] { probe };
        mirror.active = true;
    }

    static void Indicator(string name, string childName, SteppedWell well, int[] keys, bool recursive)
    {
        GameObject gameObject = BenchScene.MakeInactive(name);
        BenchScene.MakeChild(childName, gameObject);
        WellStepIndicator indicator = gameObject.AddComponentOfType(typeof(WellStepIndicator)) as WellStepIndicator;
        indicator.well = well;
        indicator.keys = keys;
        indicator.recursive = recursive;
        gameObject.active = true;
    }

    public static void Lock(string name, bool value) { SteppedScenes.Find(name).SetLocked(value); }

    // The active flags of the followers and the lamp behaviour's switch.
    public static string State()
    {
        string[] names = { "Step Shown", "Step Child", "Step Flag", "Flag Child", "Lock Shown", "Lamp" };
        string text = "";
        foreach (string name in names)
            text += name + ":" + BenchScene.Active(name) + " ";
        LampProbe probe = BenchScene.Find("Lamp").GetComponent(typeof(LampProbe)) as LampProbe;
        return text + "lamp:" + BenchText.Of(probe.enabled);
    }

    // A goal-group check on an object of its own that it hides, over the
    // groups given as text: groups separated by "|", conditions by ";", a
    // condition as "<well>=<key>,<key>..." ("" is no groups, "()" an empty
    // group).
    public static void Goal(string groupsText)
    {
        GameObject gameObject = BenchScene.MakeInactive("Goal");
        BenchScene.MakeChild("Goal Child", gameObject);
        GoalGroupCheck check = gameObject.AddComponentOfType(typeof(GoalGroupCheck)) as GoalGroupCheck;
        check.groups = Groups(groupsText);
        check.recursive = true;
        gameObject.active = true;
    }

    static WellGroup[] Groups(string text)
    {
        if (text.Length == 0)
            return new WellGroup[0];
        string[] groupTexts = text.Split('|');
        WellGroup[] groups = new WellGroup[groupTexts.Length];
        for (int index = 0; index < groups.Length; ++index)
        {
            groups[index] = new WellGroup();
            string[] conditionTexts = groupTexts[index] == "()" ? new string[0] : groupTexts[index].Split(';');
            groups[index].conditions = new WellCondition[conditionTexts.Length];
            for (int condition = 0; condition < conditionTexts.Length; ++condition)
            {
                string[] parts = conditionTexts[condition].Split('=');
                WellCondition made = new WellCondition();
                made.well = SteppedScenes.Find(parts[0]);
                made.keys = Array.ConvertAll(parts[1].Split(','), int.Parse);
                groups[index].conditions[condition] = made;
            }
        }
        return groups;
    }

    public static void DestroyGoal() { BenchScene.Destroy("Goal"); }

    // How many handlers the well's step change calls: its own ApplyStep, the
    // fixtures' journal and its followers.
    public static int StepHandlers(string name)
    {
        FieldInfo field = typeof(SteppedWell).GetField("stepChangedHandlers", BindingFlags.NonPublic | BindingFlags.Instance);
        Delegate handlers = field.GetValue(SteppedScenes.Find(name)) as Delegate;
        return handlers != null ? handlers.GetInvocationList().Length : 0;
    }
}

public static class TapChecks
{
    // The main camera at (0, 0, -10); the stepped well "Well" at the origin
    // with a child "Lock Tap" (a box at (0, 2, 0) with the WellLockTap) and a
    // second tap target, "Other Tap", that journals fire presses.
    public static void Make(bool lockable)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        SteppedWell well = SteppedScenes.Make("Well", Vector3.Zero, 1, lockable);
        GameObject tap = BenchScene.MakeInactive("Lock Tap");
        tap.transform.parent = well.transform;
        tap.transform.Position = new Vector3(0.0f, 2.0f, 0.0f);
        tap.AddComponentOfType(typeof(BoxCollider));
        tap.AddComponentOfType(typeof(WellLockTap));
        tap.active = true;
        BenchScene.Make("Other Tap").AddComponentOfType(typeof(FirePressProbe));
    }

    // The well the tap found: "<object name>", or "none".
    public static string TapWell()
    {
        WellLockTap tap = BenchScene.Find("Lock Tap").GetComponent(typeof(WellLockTap)) as WellLockTap;
        return tap.well ? tap.well.name : "none";
    }

    public static bool Locked() { return SteppedScenes.Find("Well").locked; }
}

public static class RelayChecks
{
    // The stepped well "Well" (step 1) away from the flight, and a relay box
    // "Relay" at (0, 20, 0) feeding it; a body (radius 0.25, moving +x at 6
    // units a second from (-2, 20, 0)) with a well of its own of the charge,
    // or without one.
    public static void Make(float charge, bool bodyHasWell)
    {
        SteppedWell well = SteppedScenes.Make("Well", new Vector3(0.0f, -20.0f, 0.0f), 1, true);
        GameObject relay = BenchScene.MakeBox("Relay", new Vector3(0.0f, 20.0f, 0.0f), 0);
        (relay.AddComponentOfType(typeof(WellHitRelay)) as WellHitRelay).well = well;

        GameObject body = BenchScene.MakeInactive("Body");
        body.transform.Position = new Vector3(-2.0f, 20.0f, 0.0f);
        WellScenes.Sphere(body, 0.25f, false);
        Rigidbody rigidbody = body.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        if (bodyHasWell)
            (body.AddComponentOfType(typeof(ForceWell)) as ForceWell).strengthAtOuter = charge;
        body.active = true;
        rigidbody.velocity = new Vector3(6.0f, 0.0f, 0.0f);
    }
}

public static class SwitchChecks
{
    // The stepped wells "Well A" and "Well B" (step 1) away from the flight,
    // and the static box "Switch" at (0, 20, 0) with a relay feeding each and
    // an EnterProbe; a body "Body" (radius 0.25, moving +x at 6 units a
    // second from (-2, 20, 0)) with a positive well of its own, or without a
    // well (it then stays against the box). A FastForward runs game time at
    // its 4× while a finger is down, as in a level.
    public static void Make(bool bodyHasWell)
    {
        SteppedWell wellA = SteppedScenes.Make("Well A", new Vector3(0.0f, -20.0f, 0.0f), 1, true);
        SteppedWell wellB = SteppedScenes.Make("Well B", new Vector3(10.0f, -20.0f, 0.0f), 1, true);
        GameObject relays = BenchScene.MakeBox("Switch", new Vector3(0.0f, 20.0f, 0.0f), 0);
        (relays.AddComponentOfType(typeof(WellHitRelay)) as WellHitRelay).well = wellA;
        (relays.AddComponentOfType(typeof(WellHitRelay)) as WellHitRelay).well = wellB;
        relays.AddComponentOfType(typeof(EnterProbe));

        GameObject body = BenchScene.MakeInactive("Body");
        body.transform.Position = new Vector3(-2.0f, 20.0f, 0.0f);
        WellScenes.Sphere(body, 0.25f, false);
        Rigidbody rigidbody = body.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        if (bodyHasWell)
            (body.AddComponentOfType(typeof(ForceWell)) as ForceWell).strengthAtOuter = 1.0f;
        body.active = true;
        rigidbody.velocity = new Vector3(6.0f, 0.0f, 0.0f);
        BenchScene.Make("Fast Forward").AddComponentOfType(typeof(FastForward));
    }

    // The steps of the two wells: "<A> <B>".
    public static string Steps()
    {
        return SteppedScenes.Find("Well A").currentStep + " " + SteppedScenes.Find("Well B").currentStep;
    }

    // Every step change of the level's stepped well of the name journals
    // "<well>.step(<key>)"; false when no active object has such a well.
    public static bool WatchLevelWell(string name)
    {
        GameObject found = GameObject.Find(name);
        SteppedWell well = found ? found.GetComponent(typeof(SteppedWell)) as SteppedWell : null;
        if (!well)
            return false;
        well.stepChanged += key => Journal.Add(name + ".step(" + key + ")");
        return true;
    }

    // The current step of the level's stepped well of the name; -1 without
    // one.
    public static int LevelWellStep(string name)
    {
        GameObject found = GameObject.Find(name);
        SteppedWell well = found ? found.GetComponent(typeof(SteppedWell)) as SteppedWell : null;
        return well ? well.currentStep : -1;
    }
}
