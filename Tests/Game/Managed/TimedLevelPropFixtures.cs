// Fixtures of the timed level prop tests: a timed spawner of a thrown-body
// prefab, a pulsing barrier between two posts with a hit counter, a
// sequential activator over three objects and three hinged bodies, and a
// scrolling blend effect over two material slots.
using OrvexEngine;

// On the spawner's prefab: journals "<object>.spawn" as a copy wakes.
public class ShotProbe : MonoBehaviour
{
    void Awake() { Journal.Add(name + ".spawn"); }
}

public static class TimedPropScenes
{
    // "Shot": an inactive prefab with a rigid body, a LaunchedBody and a
    // ShotProbe; "Spawner" at (1, 2, 0), turned 90 degrees about z, throwing
    // it at (3, 0, 0) every period.
    public static void MakeSpawner(float period)
    {
        GameObject shot = BenchScene.MakeInactive("Shot");
        shot.AddComponentOfType<Rigidbody>();
        shot.AddComponentOfType<LaunchedBody>();
        shot.AddComponentOfType<ShotProbe>();
        GameObject spawnerObject = BenchScene.MakeInactive("Spawner");
        spawnerObject.transform.Position = new Vector3(1.0f, 2.0f, 0.0f);
        spawnerObject.transform.Rotation = Quaternion.AngleAxis(90.0f, new Vector3(0.0f, 0.0f, 1.0f));
        TimedSpawner spawner = spawnerObject.AddComponentOfType<TimedSpawner>();
        spawner.prefab = shot;
        spawner.period = period;
        spawner.launchVelocity = new Vector3(3.0f, 0.0f, 0.0f);
        spawnerObject.active = true;
    }

    // Each live copy "<name> v=<velocity> turned=<degrees about z>
    // suppressed=<bool>", destroyed after it is read: the copies' ends are
    // not lost bodies.
    public static string Spawned()
    {
        string text = "";
        foreach (Object found in Object.FindObjectsOfType(typeof(LaunchedBody)))
        {
            LaunchedBody body = found as LaunchedBody;
            if (body.name != "Shot(Clone)")
                continue;
            text += (text.Length > 0 ? " " : "") + body.name + " v=" + body.rigidbody.velocity + " turned=" +
                    Degrees(body.transform.EulerAngles.z) + " suppressed=" + BenchText.Of(body.suppressEvent);
            Object.Destroy(body.gameObject);
        }
        return text;
    }

    static string Degrees(float degrees) { return ScalarMath.RoundToInteger(degrees).ToString(); }

    // "Barrier" at (1, 5, 0) with a box collider, an empty ParticleFader and
    // a PulsingBarrier of the times between "Post A" (3, 2, 0) and "Post B"
    // (-1, 0, 0); with a counter, "Counter" (a HitCounter of value 1) is its
    // counter.
    public static void MakeBarrier(float onTime, float offTime, float offTimeRandom, bool withCounter)
    {
        GameObject postA = BenchScene.Make("Post A");
        postA.transform.Position = new Vector3(3.0f, 2.0f, 0.0f);
        GameObject postB = BenchScene.Make("Post B");
        postB.transform.Position = new Vector3(-1.0f, 0.0f, 0.0f);
        GameObject barrierObject = BenchScene.MakeInactive("Barrier");
        barrierObject.transform.Position = new Vector3(1.0f, 5.0f, 0.0f);
        PulsingBarrier barrier = barrierObject.AddComponentOfType<PulsingBarrier>();
        barrier.barrierCollider = barrierObject.AddComponentOfType<BoxCollider>();
        barrier.effect = barrierObject.AddComponentOfType<ParticleFader>();
        barrier.postA = postA.transform;
        barrier.postB = postB.transform;
        barrier.onTime = onTime;
        barrier.offTime = offTime;
        barrier.offTimeRandom = offTimeRandom;
        if (withCounter)
        {
            HitCounter counter = BenchScene.Make("Counter").AddComponentOfType<HitCounter>();
            counter.value = 1;
            barrier.counter = counter;
        }
        barrierObject.active = true;
    }

    // "<on|off> pending=<none|TurnOn|TurnOff>": whether a ray through the
    // posts' midpoint meets the barrier's collider, and its delayed calls.
    public static string Barrier()
    {
        PulsingBarrier barrier = BenchScene.Find("Barrier").GetComponent<PulsingBarrier>();
        string pending = barrier.IsInvoking("TurnOn") ? "TurnOn" : barrier.IsInvoking("TurnOff") ? "TurnOff" : "none";
        RaycastHit hit;
        bool blocks = Physics.CastRay(new Vector3(1.0f, 1.0f, -10.0f), new Vector3(0.0f, 0.0f, 1.0f), out hit, 20.0f, -1);
        return (blocks ? "on" : "off") + " pending=" + pending;
    }

    // "center=<centre> size=<size>" of the barrier's collider.
    public static string BarrierFit()
    {
        BoxCollider box = BenchScene.Find("Barrier").GetComponent<BoxCollider>();
        Vector3 center;
        BenchHooks.GetBoxCenter(box, out center);
        return "center=" + center + " size=" + box.size;
    }

    public static void SetCounter(int value) { BenchScene.Find("Counter").GetComponent<HitCounter>().Value = value; }

    // "Item 1" to "Item 3" (each with a child "Item <n> Child") and
    // "Jointed 0" to "Jointed 2" (bodies of radius 0.5 on hinges to the
    // world, 2 units apart), revealed by "Activator" at interval 1 s, the
    // jointed body of the index released.
    public static void MakeActivator(int releaseIndex)
    {
        GameObject[] items = new GameObject[3];
        GameObject[] jointed = new GameObject[3];
        for (int index = 0; index < 3; ++index)
        {
            items[index] = BenchScene.Make("Item " + (index + 1));
            BenchScene.MakeChild("Item " + (index + 1) + " Child", items[index]);
            GameObject body = BenchScene.Make("Jointed " + index);
            body.transform.Position = new Vector3(2.0f * index, 0.0f, 0.0f);
            BenchHooks.AddSphereCollider(body).radius = 0.5f;
            body.AddComponentOfType<Rigidbody>();
            body.AddComponentOfType<HingeJoint>();
            jointed[index] = body;
        }
        GameObject activatorObject = BenchScene.MakeInactive("Activator");
        SequentialActivator activator = activatorObject.AddComponentOfType<SequentialActivator>();
        activator.sequence = items;
        activator.jointed = jointed;
        activator.releaseIndex = releaseIndex;
        activatorObject.active = true;
    }

    // "items=<n shown> children=<n shown> repeat=<on|off> hinges=<each
    // present or gone, by index>" with "fallen" after a body that dropped.
    public static string Revealed()
    {
        int items = 0;
        int children = 0;
        for (int index = 1; index <= 3; ++index)
        {
            items += BenchScene.Find("Item " + index).active ? 1 : 0;
            children += BenchScene.Find("Item " + index + " Child").active ? 1 : 0;
        }
        SequentialActivator activator = BenchScene.Find("Activator").GetComponent<SequentialActivator>();
        string text = "items=" + items + " children=" + children + " repeat=" +
                      (activator.IsInvoking("ActivateNext") ? "on" : "off") + " hinges=";
        for (int index = 0; index < 3; ++index)
        {
            GameObject body = BenchScene.Find("Jointed " + index);
            text += (index > 0 ? "," : "") + (body.active ? "" : "hidden ") +
                    (body.GetComponent<HingeJoint>() ? "present" : "gone") +
                    (body.transform.Position.y < -0.5f ? " fallen" : "");
        }
        return text;
    }

    // "Surface": a renderer of two slots of the bench's effect material, a
    // ScrollingBlendEffect between copies of it whose cut-off values are 0
    // (A) and 1 (B), switching "Object A" and "Object B", scrolling in the
    // direction.
    public static void MakeBlend(Vector2 direction)
    {
        BenchScene.Make("Object A");
        BenchScene.Make("Object B");
        GameObject surface = BenchScene.MakeInactive("Surface");
        Renderer renderer = surface.AddComponent("MeshRenderer") as Renderer;
        BenchHooks.SetSharedMaterials(renderer, new Material[] { EffectScenes.Shared(), EffectScenes.Shared() });
        ScrollingBlendEffect effect = surface.AddComponentOfType<ScrollingBlendEffect>();
        effect.materialA = Look(0.0f);
        effect.materialB = Look(1.0f);
        effect.objectA = BenchScene.Find("Object A");
        effect.objectB = BenchScene.Find("Object B");
        effect.scrollDirection = direction;
        surface.active = true;
    }

    static Material Look(float cutoff)
    {
        Material look = Object.CloneObject(EffectScenes.Shared()) as Material;
        look.SetFloat(GameTexts.EffectValueProperty, cutoff);
        return look;
    }

    // "A=<on|off> B=<on|off> blend=<the second slot's cut-off>".
    public static string Blend()
    {
        return "A=" + (BenchScene.Find("Object A").active ? "on" : "off") + " B=" +
               (BenchScene.Find("Object B").active ? "on" : "off") + " blend=" +
               BenchText.Of(BenchHooks.GetMaterialFloat(EffectScenes.Slot("Surface", 1), GameTexts.EffectValueProperty));
    }

    // "<offset field> material=<the first slot's main texture offset>".
    public static string Scroll()
    {
        ScrollingBlendEffect effect = BenchScene.Find("Surface").GetComponent<ScrollingBlendEffect>();
        Vector2 shown = EffectScenes.Slot("Surface", 0).mainTextureOffset;
        return BenchText.Of(effect.offset.x) + "," + BenchText.Of(effect.offset.y) + " material=" +
               BenchText.Of(shown.x) + "," + BenchText.Of(shown.y);
    }

    public static Vector2 Offset() { return BenchScene.Find("Surface").GetComponent<ScrollingBlendEffect>().offset; }

    public static Vector2 Direction()
    {
        return BenchScene.Find("Surface").GetComponent<ScrollingBlendEffect>().scrollDirection;
    }

    // The shuffle, started by its name as a scene's script would.
    public static void StartShuffle()
    {
        BenchScene.Find("Surface").GetComponent<ScrollingBlendEffect>().StartCoroutine("ShuffleRoutine");
    }

    public static void SetBlendEnabled(bool enabled)
    {
        BenchScene.Find("Surface").GetComponent<ScrollingBlendEffect>().enabled = enabled;
    }
}
