// Fixtures of the timed activation tests: a timed activator and a timed
// enabler over three entries, the particle burst components on a legacy
// emitter and the platform filter with a probe that looks during the frame.
using System.Collections.Generic;
using OrvexEngine;

// Journals "<object>.enable" and "<object>.disable".
public class ActivityProbe : MonoBehaviour
{
    void OnEnable() { Journal.Add(name + ".enable"); }

    void OnDisable() { Journal.Add(name + ".disable"); }
}

// Journals, in each of its updates, whether "Desk Thing" exists.
public class DeskThingWatcher : MonoBehaviour
{
    void Update() { Journal.Add("desk=" + (BenchScene.Find("Desk Thing") ? "alive" : "gone")); }
}

public static class TimedActivationScenes
{
    // Delays of the three entries: at once, and between frames of the
    // bench's 1/30 s so that no entry falls due on a rounding.
    static readonly float[] Delays = { 0.0f, 0.45f, 0.95f };
    static readonly string[] Names = { "A", "B", "C" };

    // "Activator" over "Item A", "Item B" (with a child "Item B Child") and
    // "Item C", each with an ActivityProbe; "Enabler" over three
    // ActivityProbes "a", "b", "c" on objects of those names. Without
    // entries, both have empty lists.
    public static void Make(bool withEntries)
    {
        GameObject activatorObject = BenchScene.MakeInactive("Activator");
        TimedActivator activator = activatorObject.AddComponentOfType<TimedActivator>();
        GameObject enablerObject = BenchScene.MakeInactive("Enabler");
        TimedEnabler enabler = enablerObject.AddComponentOfType<TimedEnabler>();
        if (withEntries)
        {
            for (int index = 0; index < Delays.Length; ++index)
            {
                GameObject item = BenchScene.Make("Item " + Names[index]);
                item.AddComponentOfType<ActivityProbe>();
                TimedActivation activation = new TimedActivation();
                activation.target = item;
                activation.delay = Delays[index];
                activator.entries.Add(activation);
                TimedEnable enable = new TimedEnable();
                enable.target = BenchScene.Make(Names[index].ToLowerInvariant()).AddComponentOfType<ActivityProbe>();
                enable.delay = Delays[index];
                enabler.entries.Add(enable);
            }
            BenchScene.MakeChild("Item B Child", BenchScene.Find("Item B"));
        }
        activatorObject.active = true;
        enablerObject.active = true;
    }

    // "A=<on|off> B=… C=… child=… activator=<on|off> a=… b=… c=… enabler=…":
    // items by their object's flag, probes by their enabled flag.
    public static string Timed()
    {
        string text = "";
        foreach (string item in Names)
        {
            GameObject found = BenchScene.Find("Item " + item);
            if (found)
                text += item + "=" + OnOff(found.active) + " ";
        }
        GameObject child = BenchScene.Find("Item B Child");
        if (child)
            text += "child=" + OnOff(child.active) + " ";
        text += "activator=" + OnOff(BenchScene.Find("Activator").GetComponent<TimedActivator>().enabled);
        foreach (string item in Names)
        {
            GameObject found = BenchScene.Find(item.ToLowerInvariant());
            if (found)
                text += " " + item.ToLowerInvariant() + "=" + OnOff(found.GetComponent<ActivityProbe>().enabled);
        }
        return text + " enabler=" + OnOff(BenchScene.Find("Enabler").GetComponent<TimedEnabler>().enabled);
    }

    static string OnOff(bool on) { return on ? "on" : "off"; }

    // What another script does to a shown entry: hides the item and disables
    // the probe of the name.
    public static void Hide(string item)
    {
        BenchScene.Find("Item " + item).active = false;
        BenchScene.Find(item.ToLowerInvariant()).GetComponent<ActivityProbe>().enabled = false;
    }

    public static void SetTimeScale(float scale) { Time.timeScale = scale; }

    // "Emitter": a legacy emitter that does not emit by itself, emits 5 as
    // its own random amount (minimum and maximum 5) and keeps its particles
    // 3 s, with a ParticleBurstTimer (interval 1 s) of the count, or a
    // ParticleBurstOnMessage of the count.
    public static void MakeBurst(bool timed, int count)
    {
        GameObject emitterObject = BenchScene.MakeInactive("Emitter");
        ParticleEmitter emitter = emitterObject.AddComponent("EllipsoidParticleEmitter") as ParticleEmitter;
        emitter.emit = false;
        emitter.minEmission = 5.0f;
        emitter.maxEmission = 5.0f;
        if (timed)
            emitterObject.AddComponentOfType<ParticleBurstTimer>().burstCount = count;
        else
            emitterObject.AddComponentOfType<ParticleBurstOnMessage>().burstCount = count;
        emitterObject.active = true;
    }

    public static int Particles() { return BenchHooks.EmitterParticleCount(BenchScene.Find("Emitter").particleEmitter); }

    public static void SetTimerEnabled(bool enabled)
    {
        BenchScene.Find("Emitter").GetComponent<ParticleBurstTimer>().enabled = enabled;
    }

    // The burst by the message's name.
    public static void SendBurst() { BenchScene.Find("Emitter").SendMessage("EmitBurst"); }

    // "Filter" over "Phone Thing" (platform 8), "Desk Thing" (platform 1)
    // and "Default Thing" (a new entry's platform), then "Watcher" with a
    // DeskThingWatcher.
    public static void MakeFilter()
    {
        GameObject filterObject = BenchScene.MakeInactive("Filter");
        PlatformObjectFilter filter = filterObject.AddComponentOfType<PlatformObjectFilter>();
        filter.entries = new PlatformObjectEntry[] { Entry("Phone Thing", 8), Entry("Desk Thing", 1),
                                                     Entry("Default Thing", -1) };
        filterObject.active = true;
        BenchScene.Make("Watcher").AddComponentOfType<DeskThingWatcher>();
    }

    // A negative platform keeps the new entry's own.
    static PlatformObjectEntry Entry(string name, int platform)
    {
        PlatformObjectEntry entry = new PlatformObjectEntry();
        entry.target = BenchScene.Make(name);
        if (platform >= 0)
            entry.platform = platform;
        return entry;
    }

    // "Phone=<active|missing> Desk=… Default=…".
    public static string Filtered()
    {
        return "Phone=" + BenchScene.Active("Phone Thing") + " Desk=" + BenchScene.Active("Desk Thing") + " Default=" +
               BenchScene.Active("Default Thing");
    }

    // The platform a new entry takes.
    public static int NewEntryPlatform() { return new PlatformObjectEntry().platform; }
}
