// Fixtures of the small effect tests: an emitter toggle pulsed by message,
// a prefab copied at start with attached objects, and a slowed body
// revealing its children.
using OrvexEngine;

public static class SmallEffects
{
    // "Emitter" with an ellipsoid emitter (emitting as it comes) and an
    // EmitterToggle of the mode and a revert delay of 0.5 s.
    public static void MakeToggle(int mode)
    {
        GameObject emitter = BenchScene.MakeInactive("Emitter");
        emitter.AddComponent("EllipsoidParticleEmitter");
        EmitterToggle toggle = emitter.AddComponentOfType(typeof(EmitterToggle)) as EmitterToggle;
        toggle.mode = (EmitterToggleMode)mode;
        emitter.active = true;
    }

    public static void Pulse() { BenchScene.Find("Emitter").SendMessage("Pulse", null, 0); }

    public static bool Emitting() { return BenchHooks.IsEmitting(BenchScene.Find("Emitter").particleEmitter); }

    // The prefab "Kit" (inactive) with a probe behaviour and a child "Kit
    // Part", copied by "Spawner" at (2, 1, 0); "Flag" at local (0, 1, 0)
    // under "Holder" at (5, 5, 0) is attached.
    public static void MakeSpawner(bool strip)
    {
        GameObject kit = BenchScene.MakeInactive("Kit");
        kit.AddComponentOfType(typeof(BodyTypeProbe));
        BenchScene.MakeChild("Kit Part", kit).AddComponentOfType(typeof(AwakeProbe));
        GameObject holder = BenchScene.Make("Holder");
        holder.transform.Position = new Vector3(5.0f, 5.0f, 0.0f);
        GameObject flag = BenchScene.MakeChild("Flag", holder);
        flag.transform.LocalPosition = new Vector3(0.0f, 1.0f, 0.0f);
        GameObject spawnerObject = BenchScene.MakeInactive("Spawner");
        spawnerObject.transform.Position = new Vector3(2.0f, 1.0f, 0.0f);
        PrefabSpawnOnStart spawner = spawnerObject.AddComponentOfType(typeof(PrefabSpawnOnStart)) as PrefabSpawnOnStart;
        spawner.prefab = kit;
        spawner.attachedObjects = new GameObject[] { flag };
        spawner.stripComponents = strip;
        spawnerObject.active = true;
    }

    // "<copy position> behaviours=<left on the copy and its child>
    // flag=<parent>@<world position>", the copy found as the flag's parent
    public static string Spawned()
    {
        Transform parent = BenchScene.Find("Flag").transform.parent;
        GameObject copy = parent ? parent.gameObject : null;
        if (!copy || copy.name != "Kit(Clone)")
            return "not attached to a copy";
        int behaviours = copy.ComponentsOfTypeInChildren(typeof(Behaviour)).Length;
        Transform flag = BenchScene.Find("Flag").transform;
        return BenchText.Of(copy.transform.Position) + " behaviours=" + behaviours + " flag=" + copy.name + "@" +
               BenchText.Of(flag.Position);
    }

    // "Slow" (a rigid body moving at speed along x, no drag) with an
    // inactive child "Slow Child" and a SlowBodyReveal of the threshold.
    public static void MakeReveal(float speed, float threshold)
    {
        GameObject slow = BenchScene.MakeInactive("Slow");
        Rigidbody body = slow.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        BenchScene.MakeChild("Slow Child", slow);
        (slow.AddComponentOfType(typeof(SlowBodyReveal)) as SlowBodyReveal).speedThreshold = threshold;
        slow.active = true;
        BenchScene.Find("Slow Child").active = false;
        body.velocity = new Vector3(speed, 0.0f, 0.0f);
    }
}
