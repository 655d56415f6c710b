// Fixtures of the collectable tests: collectors and items made by name and
// driven by small scripts of statements, the item lists and item states read
// back, a collector released by a level load, and the collect sounds on and
// off screen.
using System;
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

// An item that journals what its collectors tell it:
// "<name>.collected(<collector>)", ".released(...)", ".redirected(...)".
public class ItemProbe : CollectableBehaviour
{
    public override void OnCollected(Collector collector)
    {
        Journal.Add(name + ".collected(" + collector.name + ")");
        base.OnCollected(collector);
    }

    public override void OnReleased(Collector collector)
    {
        Journal.Add(name + ".released(" + collector.name + ")");
        base.OnReleased(collector);
    }

    public override void OnRedirected(Collector collector)
    {
        Journal.Add(name + ".redirected(" + (collector ? collector.name : "none") + ")");
        base.OnRedirected(collector);
    }
}

// Collectors and items by name: C<n> a collector (accepting all), P<n> an
// ItemProbe, H<n> a HidingCollectable, O<n> a HandoverCollectable; the items
// have a child "<name> Child". Each is made on first use and journals its
// changed event as "<name>.changed".
public static class CollectableScenes
{
    static List<string> order = new List<string>();
    static Dictionary<string, Collector> collectors = new Dictionary<string, Collector>();
    static Dictionary<string, CollectableBehaviour> items = new Dictionary<string, CollectableBehaviour>();

    // Forgets the names and clears the scene (a frame must follow).
    public static void Clear()
    {
        order.Clear();
        collectors.Clear();
        items.Clear();
        BenchScene.Clear();
    }

    public static Collector CollectorNamed(string name)
    {
        if (name == "none")
            return null;
        Collector collector;
        if (!collectors.TryGetValue(name, out collector))
        {
            collector = BenchScene.Make(name).AddComponentOfType(typeof(Collector)) as Collector;
            collector.changed += (sender, arguments) => Journal.Add(((Collector)sender).name + ".changed");
            collectors[name] = collector;
            order.Add(name);
        }
        return collector;
    }

    public static CollectableBehaviour ItemNamed(string name)
    {
        if (name == "none")
            return null;
        CollectableBehaviour item;
        if (!items.TryGetValue(name, out item))
        {
            GameObject gameObject = BenchScene.Make(name);
            BenchScene.MakeChild(name + " Child", gameObject);
            Type type = name[0] == 'H' ? typeof(HidingCollectable)
                        : name[0] == 'O' ? typeof(HandoverCollectable) : typeof(ItemProbe);
            item = gameObject.AddComponentOfType(type) as CollectableBehaviour;
            items[name] = item;
            order.Add(name);
        }
        return item;
    }

    static Collectable Named(string name) { return name[0] == 'C' ? null : ItemNamed(name); }

    // Runs statements separated by ';', each "<target>.<operation>(<arguments>)":
    // collector operations Add, Remove, TryAdd (journals "<c>.TryAdd=<result>"),
    // ReleaseAll, GiveItemsTo, TakeItemsFrom, RedirectAll, Only (acceptAll off,
    // acceptOnly the named items), the messages GiveMessage and
    // TakeMessage (broadcast to the collector's object with the argument),
    // the queries Hiding, Handover, Behaviours and All (journal
    // "<c>.<query>=[names]"); item operations Destroy, Consume and Next
    // (nextCollector).
    public static void Run(string script)
    {
        foreach (string statement in script.Split(new char[] { ';' }, StringSplitOptions.RemoveEmptyEntries))
        {
            string text = statement.Trim();
            int dot = text.IndexOf('.');
            int open = text.IndexOf('(');
            string target = text.Substring(0, dot);
            string operation = text.Substring(dot + 1, open - dot - 1);
            string inner = text.Substring(open + 1, text.Length - open - 2);
            string[] arguments = inner.Length == 0 ? new string[0] : inner.Split(',');
            string argument = arguments.Length > 0 ? arguments[0] : "none";
            if (target[0] == 'C')
                RunOnCollector(CollectorNamed(target), operation, argument, arguments);
            else
                RunOnItem(ItemNamed(target), operation, argument);
        }
    }

    static void RunOnCollector(Collector collector, string operation, string argument, string[] arguments)
    {
        switch (operation)
        {
        case "Add": collector.Add(Named(argument)); break;
        case "Remove": collector.Remove(Named(argument)); break;
        case "TryAdd":
            Journal.Add(collector.name + ".TryAdd=" + BenchText.Of(collector.TryAdd(Named(argument))));
            break;
        case "ReleaseAll": collector.ReleaseAll(); break;
        case "GiveItemsTo": collector.GiveItemsTo(CollectorNamed(argument)); break;
        case "TakeItemsFrom": collector.TakeItemsFrom(CollectorNamed(argument)); break;
        case "RedirectAll": collector.RedirectAll(CollectorNamed(argument)); break;
        case "GiveMessage":
            collector.gameObject.BroadcastMessage(GameTexts.GiveItemsMessage, CollectorNamed(argument), 1);
            break;
        case "TakeMessage":
            collector.gameObject.BroadcastMessage(GameTexts.TakeItemsMessage, CollectorNamed(argument), 1);
            break;
        case "Only":
            collector.acceptAll = false;
            collector.acceptOnly = new OrvexEngine.Object[arguments.Length];
            for (int index = 0; index < arguments.Length; ++index)
                collector.acceptOnly[index] = ItemNamed(arguments[index]);
            break;
        case "Hiding": JournalItems(collector, operation, collector.GetItems<HidingCollectable>()); break;
        case "Handover": JournalItems(collector, operation, collector.GetItems<HandoverCollectable>()); break;
        case "Behaviours": JournalItems(collector, operation, collector.GetItems<CollectableBehaviour>()); break;
        case "All": JournalItems(collector, operation, collector.GetItems<Collectable>()); break;
        default: throw new ArgumentException("no collector operation " + operation);
        }
    }

    static void RunOnItem(CollectableBehaviour item, string operation, string argument)
    {
        switch (operation)
        {
        case "Destroy": OrvexEngine.Object.Destroy(item.gameObject); break;
        case "Consume": ((HidingCollectable)item).Consume(); break;
        case "Next": ((HandoverCollectable)item).nextCollector = CollectorNamed(argument); break;
        default: throw new ArgumentException("no item operation " + operation);
        }
    }

    static void JournalItems<T>(Collector collector, string query, T[] found)
    {
        StringBuilder text = new StringBuilder(collector.name + "." + query + "=[");
        for (int index = 0; index < found.Length; ++index)
            text.Append(index > 0 ? " " : "").Append(NameOf(found[index] as Collectable));
        Journal.Add(text.Append("]").ToString());
    }

    static string NameOf(Collectable item)
    {
        OrvexEngine.Object engineObject = item as OrvexEngine.Object;
        return engineObject ? engineObject.name : "dead";
    }

    // Every collector's items and every item's state, in order of making:
    // "C1[P1 H1] P1:collected H1:collected,hidden", where an item is free or
    // collected, and hidden when it and its child are inactive ("half" when
    // only one is); destroyed items are "dead".
    public static string State()
    {
        StringBuilder text = new StringBuilder();
        foreach (string name in order)
        {
            if (text.Length > 0)
                text.Append(' ');
            Collector collector;
            if (collectors.TryGetValue(name, out collector))
            {
                text.Append(name).Append('[');
                for (int index = 0; index < collector.items.Count; ++index)
                    text.Append(index > 0 ? " " : "").Append(NameOf(collector.items[index]));
                text.Append(']');
                continue;
            }
            CollectableBehaviour item = items[name];
            if (!item)
            {
                text.Append(name).Append(":dead");
                continue;
            }
            text.Append(name).Append(item.IsCollected() ? ":collected" : ":free");
            bool shown = item.gameObject.active;
            bool childShown = item.transform.GetChild(0).gameObject.active;
            if (shown != childShown)
                text.Append(",half");
            else if (!shown)
                text.Append(",hidden");
        }
        return text.ToString();
    }
}

// A collector that survives level loads only through its items: "Body" with
// a Collector and a CollectorClear (destroyed by a level load) holding "P1",
// an ItemProbe kept across loads.
public static class CollectorClearChecks
{
    public static void Make()
    {
        GameObject body = BenchScene.Make("Body");
        Collector collector = body.AddComponentOfType(typeof(Collector)) as Collector;
        body.AddComponentOfType(typeof(CollectorClear));
        collector.changed += (sender, arguments) => Journal.Add("Body.changed");
        GameObject itemObject = BenchScene.Make("P1");
        OrvexEngine.Object.DontDestroyOnLoad(itemObject);
        collector.Add(itemObject.AddComponentOfType(typeof(ItemProbe)) as ItemProbe);
    }

    public static void DestroyBody() { BenchScene.Destroy("Body"); }
}

// "Sounds" with an audio source and CollectSounds for the star "H1" (made by
// CollectableScenes), a collect and a release clip; the main camera at
// (0, 0, -10).
public static class CollectSoundsChecks
{
    public static void Make(Vector3 position, bool onlyOnScreen, bool enabled)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        GameObject gameObject = BenchScene.MakeInactive("Sounds");
        gameObject.transform.Position = position;
        gameObject.AddComponentOfType(typeof(AudioSource));
        CollectSounds sounds = gameObject.AddComponentOfType(typeof(CollectSounds)) as CollectSounds;
        sounds.item = CollectableScenes.ItemNamed("H1");
        sounds.collectClip = AudioClip.CreateClip("Collect", 44100, 1, 44100, false, false);
        sounds.releaseClip = AudioClip.CreateClip("Release", 44100, 1, 44100, false, false);
        sounds.onlyOnScreen = onlyOnScreen;
        gameObject.active = true;
        sounds.enabled = enabled;
    }

    public static void SetSoundVolume(float volume) { GameState.soundVolume = volume; }

    // "collect <count>@<volume> release <count>@<volume>": the one-shots of
    // each clip on the source.
    public static string OneShots()
    {
        CollectSounds sounds = BenchScene.Find("Sounds").GetComponent(typeof(CollectSounds)) as CollectSounds;
        return "collect " + Count(sounds, sounds.collectClip) + " release " + Count(sounds, sounds.releaseClip);
    }

    static string Count(CollectSounds sounds, AudioClip clip)
    {
        float volume;
        int count = BenchHooks.CountOneShots(sounds.audio, clip, out volume);
        return count + "@" + BenchText.Of(volume);
    }
}
