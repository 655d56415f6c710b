// Fixtures of the hit counter tests: a counter whose zero effects and
// listeners journal in order, hit targets struck by real bodies carrying
// stars, and the counter's listeners driven by setting the count.
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using OrvexEngine;

// Journals "<name>@<position to two decimals>" when it wakes and keeps the
// object (the copies of effect prefabs) until DestroyCopies.
public class CopyProbe : MonoBehaviour
{
    public static List<GameObject> copies = new List<GameObject>();

    void Awake()
    {
        copies.Add(gameObject);
        Journal.Add(name + "@" + Rounded(transform.Position));
    }

    public static string Rounded(float value)
    {
        string text = value.ToString("F2", CultureInfo.InvariantCulture);
        return text == "-0.00" ? "0.00" : text;
    }

    public static string Rounded(Vector3 value)
    {
        return "(" + Rounded(value.x) + ", " + Rounded(value.y) + ", " + Rounded(value.z) + ")";
    }

    public static void DestroyCopies()
    {
        foreach (GameObject copy in copies)
        {
            if (copy)
                Object.Destroy(copy);
        }
        copies.Clear();
    }
}

// Journals "<name>.enabled".
public class EnableProbe : MonoBehaviour
{
    void OnEnable() { Journal.Add(name + ".enabled"); }
}

// Journals the collector messages its body receives.
public class ItemMessageProbe : MonoBehaviour
{
    void GiveItemsTo(Collector collector) { Journal.Add("give(" + collector.name + ")"); }

    void TakeItemsFrom(Collector collector) { Journal.Add("take(" + collector.name + ")"); }
}

// Sets its parent's counter to echo whenever it is enabled or disabled: a
// listener reacting to the same activation as the counter's visibility.
public class CounterEcho : MonoBehaviour
{
    public HitCounter counter;
    public int echo;

    void OnEnable() { Echo(); }

    void OnDisable() { Echo(); }

    void Echo()
    {
        if (counter)
            counter.Value = echo;
    }
}

public static class HitScenes
{
    static HitCounter counter;
    static Collector bodyCollector;
    static List<HidingCollectable> stars = new List<HidingCollectable>();

    // An active template far from everything, journaling its copies.
    static GameObject Template(string name)
    {
        GameObject template = BenchScene.Make(name);
        template.transform.Position = new Vector3(0.0f, 0.0f, 100.0f);
        template.AddComponentOfType<CopyProbe>();
        return template;
    }

    // The counter "Counter" at (1, 2, 0), its value start, spawning "Spark"
    // and activating "Door" (inactive, with the child "Door Child" that
    // journals its enabling) at zero; a listener journals "heard(<v>)".
    public static void MakeCounter(int start)
    {
        GameObject gameObject = BenchScene.MakeInactive("Counter");
        gameObject.transform.Position = new Vector3(1.0f, 2.0f, 0.0f);
        counter = Counter(gameObject, start);
        gameObject.active = true;
        CopyProbe.copies.Clear();
    }

    static HitCounter Counter(GameObject gameObject, int start)
    {
        HitCounter made = gameObject.AddComponentOfType<HitCounter>();
        made.value = start;
        GameObject door = BenchScene.MakeInactive("Door");
        BenchScene.MakeChild("Door Child", door).AddComponentOfType<EnableProbe>();
        door.SetActiveRecursively(false);
        made.spawnAtZero = new GameObject[] { Template("Spark") };
        made.activateAtZero = new GameObject[] { door };
        made.AddValueChanged(Heard);
        return made;
    }

    static void Heard(int v) { Journal.Add("heard(" + v + ")"); }

    // Closes the door and sets the count.
    public static void Set(int v)
    {
        BenchScene.Find("Door").SetActiveRecursively(false);
        counter.Value = v;
    }

    public static int Value() { return counter.Value; }

    // A hit target "Target" (a unit box at (0, 20, 0)) with the counter at
    // start, hit tags "Block" and "Body", baseHits, effectAtZero and one tier
    // per threshold of the list ("1,3,3"; "Tier<i>" copied at its spawn point
    // (i, 30, 0)); a body "Body" (radius 0.25, from (-2, 20, 0) at 6 units a
    // second along +x) of the tag with a collector holding stars H1..H<n>, of
    // which the first consumed are used up, and a probe of its messages.
    public static void MakeHit(string bodyTag, int starCount, int consumed, int start, int baseHits,
                               string thresholds, bool effectAtZero)
    {
        GameObject target = BenchScene.MakeInactive("Target");
        target.transform.Position = new Vector3(0.0f, 20.0f, 0.0f);
        target.AddComponentOfType<BoxCollider>();
        counter = Counter(target, start);
        target.AddComponentOfType<Collector>();
        CounterHitTarget hitTarget = target.AddComponentOfType<CounterHitTarget>();
        hitTarget.hitTags = new string[] { GameTexts.LowPlacementTag, GameTexts.BodyTag };
        hitTarget.baseHits = baseHits;
        hitTarget.effectAtZero = effectAtZero;
        List<HitEffectTier> tiers = new List<HitEffectTier>();
        foreach (string threshold in thresholds.Split(new char[] { ',' }, System.StringSplitOptions.RemoveEmptyEntries))
        {
            HitEffectTier tier = new HitEffectTier();
            int index = tiers.Count + 1;
            tier.effect = Template("Tier" + index);
            tier.spawnPoint = BenchScene.Make("Point" + index).transform;
            tier.spawnPoint.Position = new Vector3(index, 30.0f, 0.0f);
            tier.minHits = int.Parse(threshold);
            tiers.Add(tier);
        }
        hitTarget.effectTiers = tiers.ToArray();
        target.active = true;

        GameObject body = BenchScene.MakeInactive("Body");
        body.tag = bodyTag;
        body.transform.Position = new Vector3(-2.0f, 20.0f, 0.0f);
        BenchHooks.AddSphereCollider(body).radius = 0.25f;
        Rigidbody rigidbody = body.AddComponentOfType<Rigidbody>();
        bodyCollector = body.AddComponentOfType<Collector>();
        body.AddComponentOfType<ItemMessageProbe>();
        body.active = true;
        rigidbody.velocity = new Vector3(6.0f, 0.0f, 0.0f);
        stars.Clear();
        for (int index = 1; index <= starCount; ++index)
        {
            GameObject starObject = BenchScene.Make("H" + index);
            starObject.transform.Position = new Vector3(0.0f, -20.0f, 0.0f);
            BenchScene.MakeChild("H" + index + " Child", starObject);
            HidingCollectable star = starObject.AddComponentOfType<HidingCollectable>();
            if (index <= consumed)
                star.Consume();
            stars.Add(star);
            bodyCollector.Add(star);
        }
        CopyProbe.copies.Clear();
    }

    // "value=<v> target=[<items>] body=[<items>] H1=<consumed|fresh>/<shown|hidden> ...".
    public static string HitState()
    {
        StringBuilder text = new StringBuilder("value=" + counter.Value);
        text.Append(" target=").Append(Names(counter.GetComponent<Collector>()));
        text.Append(" body=").Append(Names(bodyCollector));
        foreach (HidingCollectable star in stars)
        {
            text.Append(' ').Append(star.name).Append(star.consumed ? "=consumed/" : "=fresh/");
            text.Append(star.gameObject.active ? "shown" : "hidden");
        }
        return text.ToString();
    }

    static string Names(Collector collector)
    {
        List<string> names = new List<string>();
        foreach (Collectable item in collector.items)
            names.Add(((Component)item).name);
        return "[" + string.Join(",", names.ToArray()) + "]";
    }

    // The body is lost: its collector lets its stars go.
    public static void LoseBody() { bodyCollector.ReleaseAll(); }

    public static void Clear()
    {
        CopyProbe.DestroyCopies();
        BenchScene.Clear();
    }
}

// The listeners of a counter, each on an object of its own with a counter,
// driven by setting the count.
public static class ListenerScenes
{
    static HitCounter Counted(string name, int start)
    {
        GameObject gameObject = BenchScene.MakeInactive(name);
        BenchScene.MakeChild(name + " Child", gameObject);
        HitCounter counter = gameObject.AddComponentOfType<HitCounter>();
        counter.value = start;
        return counter;
    }

    // "Shown" (a counter at start, shown values 3 and 2, recursive) and
    // "Uncounted" (no counter, shown values of the list "0" or "3").
    public static void MakeVisibility(int start, int uncountedShown)
    {
        HitCounter counter = Counted("Shown", start);
        counter.gameObject.AddComponentOfType<CounterVisibility>().shownValues = new int[] { 3, 2 };
        counter.gameObject.active = true;
        GameObject uncounted = BenchScene.MakeInactive("Uncounted");
        uncounted.AddComponentOfType<CounterVisibility>().shownValues = new int[] { uncountedShown };
        uncounted.active = true;
    }

    // Shown's child sets the counter to echo as it is shown or hidden.
    public static void Echo(int echo)
    {
        CounterEcho counterEcho = BenchScene.Find("Shown Child").AddComponentOfType<CounterEcho>();
        counterEcho.counter = CounterOf("Shown");
        counterEcho.echo = echo;
    }

    public static int ValueOf(string name) { return CounterOf(name).Value; }

    static HitCounter CounterOf(string name) { return BenchScene.Find(name).GetComponent<HitCounter>(); }

    public static void Set(string name, int v) { CounterOf(name).Value = v; }

    // Activates the object and its children from outside.
    public static void Activate(string name) { BenchScene.Find(name).SetActiveRecursively(true); }

    // "<Shown> <Shown Child> <Uncounted>" as active or inactive.
    public static string Visibility()
    {
        return BenchScene.Active("Shown") + " " + BenchScene.Active("Shown Child") + " " + BenchScene.Active("Uncounted");
    }

    // "Doomed" (a counter of 1 with DestroyAtZero) and "Opener" (a counter of
    // 1 with ActivateAtZero for the inactive "Gate").
    public static void MakeZeroListeners()
    {
        HitCounter doomed = Counted("Doomed", 1);
        doomed.gameObject.AddComponentOfType<DestroyAtZero>();
        doomed.gameObject.active = true;
        HitCounter opener = Counted("Opener", 1);
        BenchScene.MakeInactive("Gate");
        opener.gameObject.AddComponentOfType<ActivateAtZero>().target = BenchScene.Find("Gate");
        opener.gameObject.active = true;
    }

    // Sets the count and gives Doomed's state right after, inside the call.
    public static string SetAndLook(string name, int v)
    {
        Set(name, v);
        return BenchScene.Active("Doomed");
    }

    public static void Deactivate(string name) { BenchScene.Find(name).active = false; }

    // "Emitter": a counter of 5, an ellipsoid emitter at emission 7 and steps
    // (key, emission) from the list "1:10,2:20,2:30".
    public static void MakeEmission(string steps)
    {
        HitCounter counter = Counted("Emitter", 5);
        ParticleEmitter emitter = counter.gameObject.AddComponent("EllipsoidParticleEmitter") as ParticleEmitter;
        emitter.minEmission = 7.0f;
        emitter.maxEmission = 7.0f;
        List<EmissionStep> list = new List<EmissionStep>();
        foreach (string pair in steps.Split(new char[] { ',' }, System.StringSplitOptions.RemoveEmptyEntries))
        {
            string[] parts = pair.Split(':');
            EmissionStep step = new EmissionStep();
            step.key = int.Parse(parts[0]);
            step.emission = int.Parse(parts[1]);
            list.Add(step);
        }
        counter.gameObject.AddComponentOfType<EmissionByCount>().steps = list.ToArray();
        counter.gameObject.active = true;
    }

    // "<min>/<max>" of the emitter.
    public static string Emission()
    {
        ParticleEmitter emitter = BenchScene.Find("Emitter").GetComponent<ParticleEmitter>();
        return BenchText.Of(emitter.minEmission) + "/" + BenchText.Of(emitter.maxEmission);
    }

    // The animated sprite of the clip checks ("idle" clip 0, "walk" clip 1)
    // with a counter of 5 and steps for the value 1: clip 1, then clip 0.
    public static void MakeClips()
    {
        ClipChecks.MakeSprite();
        GameObject sprite = BenchScene.Find("Clip Sprite");
        HitCounter counter = sprite.AddComponentOfType<HitCounter>();
        counter.value = 5;
        ClipByCount clips = sprite.AddComponentOfType<ClipByCount>();
        clips.steps = new ClipStep[] { ClipStepOf(1, 1), ClipStepOf(1, 0) };
    }

    static ClipStep ClipStepOf(int key, int clip)
    {
        ClipStep step = new ClipStep();
        step.key = key;
        step.clip = clip;
        return step;
    }

    // "<clip index> <current clip's name or none>".
    public static string Clip()
    {
        AnimatedShapeMesh sprite = BenchScene.Find("Clip Sprite").GetComponent<AnimatedShapeMesh>();
        return sprite.clipIndex + " " + (sprite.currentClip != null ? sprite.currentClip.name : "none");
    }

    public static void SetClipCounter(int v) { BenchScene.Find("Clip Sprite").GetComponent<HitCounter>().Value = v; }
}

public static class TagChecks
{
    // A filter with the tags of the list ("none": no list) asked about an
    // object of the tag ("missing": no object).
    public static bool HasAnyTag(string tags, string objectTag)
    {
        TagFilter filter = BenchScene.Make("Filter").AddComponentOfType<TagFilter>();
        filter.tags = tags == "none" ? null : tags.Split(new char[] { ',' }, System.StringSplitOptions.RemoveEmptyEntries);
        GameObject other = null;
        if (objectTag != "missing")
        {
            other = BenchScene.Make("Tagged");
            other.tag = objectTag;
        }
        bool result = filter.HasAnyTag(other);
        BenchScene.Clear();
        return result;
    }

    // The filter hears of a connection to a server.
    public static void Connect()
    {
        BenchScene.Make("Filter").AddComponentOfType<TagFilter>().gameObject.SendMessage("OnConnectedToServer");
    }
}
