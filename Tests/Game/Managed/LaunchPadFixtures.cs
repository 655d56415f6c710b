// Fixtures of the launch pad tests: a level of two pads and the launcher,
// the pads' state read back as text, throws, arrivals by collision and by
// capture, and the three pad indicators.
using System.Text;
using OrvexEngine;

public static class PadScenes
{
    static bool watching;

    // "Stand" at (1, 0, 0) holds "Pad A" at local (-4, 0, 0); "Pad B" is a
    // root at (4, 2, 0). Each pad has a child "<pad> Visual", a collector,
    // an "On" and an "Off" object (its two arrays) and a child "<pad>
    // Arrival" with a solid box, a capture zone and an arrival trigger. Pad
    // A holds the handover item "Item O" and the counted item "Item H".
    // The launcher of the launcher tests stands at (-5, 0, 0) with one body
    // type, whose bodies carry a collector.
    public static void Make(bool bothCurrent, float reappearDelay)
    {
        if (!watching)
        {
            watching = true;
            LaunchPad.padChanged += pad => Journal.Add("padChanged(" + (pad ? pad.name : "none") + ")");
        }
        LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 1, 0.0f, false);
        BenchScene.Find("Body A").AddComponentOfType(typeof(Collector));
        GameObject stand = BenchScene.Make("Stand");
        stand.transform.Position = new Vector3(1.0f, 0.0f, 0.0f);
        LaunchPad padA = Pad("Pad A", stand, new Vector3(-4.0f, 0.0f, 0.0f), true, reappearDelay);
        Pad("Pad B", null, new Vector3(4.0f, 2.0f, 0.0f), bothCurrent, reappearDelay);
        padA.payload.Add(CollectableScenes.ItemNamed("O1"));
        padA.payload.Add(CollectableScenes.ItemNamed("H1"));
    }

    static LaunchPad Pad(string name, GameObject parent, Vector3 local, bool currentAtStart, float reappearDelay)
    {
        GameObject padObject = BenchScene.MakeInactive(name);
        if (parent)
            padObject.transform.parent = parent.transform;
        padObject.transform.LocalPosition = local;
        padObject.AddComponentOfType(typeof(Collector));
        LaunchPad pad = padObject.AddComponentOfType(typeof(LaunchPad)) as LaunchPad;
        // The trigger finds the pad when it wakes: the pad comes first.
        BenchScene.MakeChild(name + " Visual", padObject);
        GameObject arrival = BenchScene.MakeChild(name + " Arrival", padObject);
        arrival.transform.LocalPosition = Vector3.Zero;
        arrival.AddComponentOfType(typeof(BoxCollider));
        arrival.AddComponentOfType(typeof(CaptureZone));
        arrival.AddComponentOfType(typeof(PadArrivalTrigger));
        pad.shownWhenCurrent = new GameObject[] { BenchScene.Make(name + " On") };
        pad.shownWhenNotCurrent = new GameObject[] { BenchScene.Make(name + " Off") };
        pad.currentAtStart = currentAtStart;
        pad.reappearDelay = reappearDelay;
        padObject.active = true;
        return pad;
    }

    static LaunchPad Find(string name) { return BenchScene.Find(name).GetComponent<LaunchPad>(); }

    // "current=<pad> launcher=<position> under=<parent>", then per pad
    // "<pad>:<self>/<visual>/<on>/<off> [<items>]" (a = active, i =
    // inactive).
    public static string State()
    {
        StringBuilder text = new StringBuilder();
        Launcher launcher = LauncherScenes.Find();
        Transform parent = launcher.transform.parent;
        text.Append("current=").Append(LaunchPad.current ? LaunchPad.current.name : "none");
        text.Append(" launcher=").Append(BenchText.Of(launcher.transform.Position));
        text.Append(" under=").Append(parent ? parent.name : "root");
        foreach (string name in new string[] { "Pad A", "Pad B" })
        {
            text.Append(' ').Append(name).Append(':');
            text.Append(Flag(name)).Append('/').Append(Flag(name + " Visual")).Append('/');
            text.Append(Flag(name + " On")).Append('/').Append(Flag(name + " Off"));
            text.Append(' ').Append(Items(Find(name).payload));
        }
        return text.ToString();
    }

    static char Flag(string name) { return BenchScene.Find(name).active ? 'a' : 'i'; }

    static string Items(Collector collector)
    {
        StringBuilder text = new StringBuilder("[");
        if (collector)
        {
            foreach (Collectable item in collector.items)
            {
                if (text.Length > 1)
                    text.Append(' ');
                Object engineItem = item as Object;
                text.Append(engineItem ? engineItem.name : "dead");
            }
        }
        return text.Append(']').ToString();
    }

    // The items of the launcher's current body.
    public static string BodyItems()
    {
        GameObject body = LauncherScenes.Find().currentBody;
        return body ? Items(body.GetComponent<Collector>()) : "no body";
    }

    // A throw straight up, away from both pads.
    public static void Throw() { LauncherScenes.Find().Launch(new Vector3(0.0f, 5.0f, 0.0f)); }

    // The current body lets its items go.
    public static void BodyReleasesAll() { LauncherScenes.Find().currentBody.GetComponent<Collector>().ReleaseAll(); }

    public static void DestroyBody() { Object.Destroy(LauncherScenes.Find().currentBody); }

    // The current body, or an untagged object when tagged is false, reaches
    // the pad's arrival child.
    public static void Reach(string padName, bool byCapture, bool tagged)
    {
        GameObject body = tagged ? LauncherScenes.Find().currentBody : Stranger();
        Approach(body, BenchScene.Find(padName + " Arrival").transform, byCapture);
    }

    // The body reaches the object with a solid box and a capture zone at
    // target: by a collision with the box (placed beside it, flying into
    // it) or by the zone's capture (out of collisions first, then near the
    // centre: the zone locks it at its next pull).
    public static void Approach(GameObject body, Transform target, bool byCapture)
    {
        if (byCapture)
        {
            target.GetComponent<CaptureZone>().Capture(body);
            body.transform.Position = target.Position + new Vector3(0.1f, 0.0f, 0.0f);
            body.rigidbody.velocity = Vector3.Zero;
            return;
        }
        body.transform.Position = target.Position + new Vector3(-0.6f, 0.0f, 0.0f);
        body.rigidbody.velocity = new Vector3(10.0f, 0.0f, 0.0f);
    }

    // An untagged body with a collector.
    public static GameObject Stranger()
    {
        GameObject stranger = BenchScene.Make("Stranger");
        WellScenes.Sphere(stranger, LauncherScenes.BodyRadius, false);
        stranger.AddComponentOfType(typeof(Rigidbody));
        stranger.AddComponentOfType(typeof(Collector));
        return stranger;
    }
}

// The three pad indicators beside the pads of PadScenes: "Payload Mark"
// shown by a PadPayloadIndicator, "Ready Mark" by the PayloadReadyIndicator
// on "Ready" (with its own collector), and a LaunchEnabler of the object
// "Special" whose behaviour (a BodyTypeProbe) starts disabled.
public static class PadIndicators
{
    public static void Make()
    {
        GameObject payloadMark = BenchScene.Make("Payload Mark");
        GameObject payloadObject = BenchScene.MakeInactive("Payload Indicator");
        (payloadObject.AddComponentOfType(typeof(PadPayloadIndicator)) as PadPayloadIndicator).target = payloadMark;
        payloadObject.active = true;

        GameObject readyMark = BenchScene.Make("Ready Mark");
        GameObject ready = BenchScene.MakeInactive("Ready");
        ready.AddComponentOfType(typeof(Collector));
        (ready.AddComponentOfType(typeof(PayloadReadyIndicator)) as PayloadReadyIndicator).target = readyMark;
        ready.active = true;

        GameObject special = BenchScene.Make("Special");
        Behaviour enabled = special.AddComponentOfType(typeof(BodyTypeProbe)) as Behaviour;
        enabled.enabled = false;
        GameObject enablerObject = BenchScene.MakeInactive("Enabler");
        LaunchEnabler enabler = enablerObject.AddComponentOfType(typeof(LaunchEnabler)) as LaunchEnabler;
        enabler.launchedObject = special;
        enabler.behaviours = new Behaviour[] { enabled };
        enablerObject.active = true;
    }

    // Statements separated by ';': "pad+<item>" and "pad-<item>" add to and
    // remove from Pad A's payload, "ready+<item>" and "ready-<item>" the
    // same on "Ready" (items of CollectableScenes: H counted, P not),
    // "throw", "lose" (the body destroyed), "special" and "other" (the
    // enabler told of "Special" and of the launcher's body), "typed" (the
    // enabler's object becomes the launcher's selected body type and its
    // behaviour is disabled again).
    public static void Run(string script)
    {
        foreach (string statement in script.Split(';'))
        {
            LaunchEnabler enabler = BenchScene.Find("Enabler").GetComponent<LaunchEnabler>();
            if (statement == "throw")
                PadScenes.Throw();
            else if (statement == "lose")
                PadScenes.DestroyBody();
            else if (statement == "special")
                enabler.OnBodyLaunched(BenchScene.Find("Special"));
            else if (statement == "other")
                enabler.OnBodyLaunched(LauncherScenes.Find().currentBody);
            else if (statement == "typed")
            {
                enabler.launchedObject = LauncherScenes.Find().CurrentBodyType().gameObject;
                BenchScene.Find("Special").GetComponent<BodyTypeProbe>().enabled = false;
            }
            else
            {
                int sign = statement.IndexOfAny(new char[] { '+', '-' });
                string owner = statement.Substring(0, sign);
                Collector collector = owner == "pad" ? BenchScene.Find("Pad A").GetComponent<Collector>()
                                                     : BenchScene.Find("Ready").GetComponent<Collector>();
                CollectableBehaviour item = CollectableScenes.ItemNamed(statement.Substring(sign + 1));
                if (statement[sign] == '+')
                    collector.Add(item);
                else
                    collector.Remove(item);
            }
        }
    }

    // "payload=<a|i> ready=<a|i> enabled=<bool>"
    public static string State()
    {
        Behaviour enabled = BenchScene.Find("Special").GetComponent<BodyTypeProbe>();
        return "payload=" + (BenchScene.Find("Payload Mark").active ? "a" : "i") +
               " ready=" + (BenchScene.Find("Ready Mark").active ? "a" : "i") + " enabled=" + BenchText.Of(enabled.enabled);
    }
}

// A copy of the game's "Launch Pad" in a level of the game's data: the
// current pad and where the launcher stands, and each throw journalled with
// where its body starts and the counted items it took over.
public static class GamePads
{
    static bool watching;

    public static void Watch()
    {
        if (watching)
            return;
        watching = true;
        Launcher.launched += body =>
        {
            Collector collector = body.GetComponent<Collector>();
            int held = collector ? collector.GetItems<HidingCollectable>().Length : -1;
            Journal.Add("launched at " + BenchText.Of(body.transform.Position) + " holding " + held);
        };
    }

    // "current=<pad> launcher=<position>"
    public static string State()
    {
        Launcher launcher = GameState.launcher;
        return "current=" + (LaunchPad.current ? LaunchPad.current.name : "none") +
               " launcher=" + (launcher ? BenchText.Of(launcher.transform.Position) : "none");
    }
}
