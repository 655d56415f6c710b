// Fixtures of the particle fader, level loader, render queue, sign-in and
// debug message tests.
using OrvexEngine;

public static class SceneLoaderScenes
{
    static ParticleFader fader;
    static StreamedLevelLoader loader;
    static Material[] queued;

    static string Channels(Color color)
    {
        return color.r.ToString("0.###") + " " + color.g.ToString("0.###") + " " + color.b.ToString("0.###") + " " +
               color.a.ToString("0.###");
    }

    static ParticleSystem System(string name, GameObject parent, Color startColor)
    {
        GameObject holder = parent ? BenchScene.MakeChild(name, parent) : BenchScene.Make(name);
        ParticleSystem system = holder.AddComponentOfType(typeof(ParticleSystem)) as ParticleSystem;
        system.startColor = startColor;
        return system;
    }

    // A fader over group A (system "A", which has a child system "A Child",
    // and a missing entry) and group B (system "B").
    public static void Fader()
    {
        ParticleSystem a = System("A", null, new Color(1.0f, 0.0f, 0.0f, 1.0f));
        System("A Child", a.gameObject, new Color(1.0f, 1.0f, 1.0f, 1.0f));
        ParticleSystem b = System("B", null, new Color(0.0f, 1.0f, 0.0f, 0.5f));
        GameObject holder = BenchScene.MakeInactive("Fader");
        fader = holder.AddComponentOfType(typeof(ParticleFader)) as ParticleFader;
        fader.groupA = new ParticleSystem[] { a, null };
        fader.groupB = new ParticleSystem[] { b };
        holder.active = true;
    }

    public static void SendToFader(string message, float value) { fader.gameObject.SendMessage(message, value); }

    public static int SystemID(string name)
    {
        return BenchScene.Find(name).GetComponent(typeof(ParticleSystem)).GetInstanceID();
    }

    // "<A's start colour> | <B's start colour>".
    public static string StartColors()
    {
        return Channels(fader.groupA[0].startColor) + " | " + Channels(fader.groupB[0].startColor);
    }

    // A streamed loader of the level with its flags.
    public static void StreamedLoader(string levelName, bool additive, bool async)
    {
        GameObject holder = BenchScene.MakeInactive("Streamed Loader");
        loader = holder.AddComponentOfType(typeof(StreamedLevelLoader)) as StreamedLevelLoader;
        loader.levelName = levelName;
        loader.additive = additive;
        loader.async = async;
        holder.active = true;
    }

    public static bool LoaderPolls() { return loader && loader.IsInvoking("TryLoad"); }

    public static string LoadedLevel() { return Application.loadedLevelName; }

    // An additive loader of the level, asked to load by message.
    public static void LoadAdditively(string levelName, bool async)
    {
        AdditiveLevelLoader additive = BenchScene.Make("Additive Loader").AddComponentOfType(
            typeof(AdditiveLevelLoader)) as AdditiveLevelLoader;
        additive.levelName = levelName;
        additive.async = async;
        additive.gameObject.SendMessage("Load");
    }

    // Copies of the sprite material: groups {0, missing, 1} at queue 3100
    // and {2} at 2500; copy 3 is in no group.
    public static void QueueSetter()
    {
        Material original = BenchSprites.SpriteMaterial();
        queued = new Material[4];
        for (int i = 0; i < queued.Length; ++i)
            queued[i] = OrvexEngine.Object.CloneObject(original) as Material;
        GameObject holder = BenchScene.MakeInactive("Queue Setter");
        RenderQueueSetter setter = holder.AddComponentOfType(typeof(RenderQueueSetter)) as RenderQueueSetter;
        RenderQueueGroup first = new RenderQueueGroup();
        first.materials = new Material[] { queued[0], null, queued[1] };
        first.queue = 3100;
        RenderQueueGroup second = new RenderQueueGroup();
        second.materials = new Material[] { queued[2] };
        second.queue = 2500;
        setter.groups = new RenderQueueGroup[] { first, null, second };
        holder.active = true;
    }

    static string IDs(Material[] materials)
    {
        string text = "";
        foreach (Material material in materials)
            text += (text.Length > 0 ? " " : "") + material.GetInstanceID();
        return text;
    }

    // The instance ids of the four copies.
    public static string QueuedIDs() { return IDs(queued); }

    public static bool SetterPresent()
    {
        return BenchScene.Find("Queue Setter").GetComponent(typeof(RenderQueueSetter));
    }

    static Renderer RendererWith(GameObject holder, int slots)
    {
        Renderer renderer = holder.AddComponent("MeshRenderer") as Renderer;
        Material[] materials = new Material[slots];
        for (int i = 0; i < slots; ++i)
            materials[i] = BenchSprites.SpriteMaterial();
        BenchHooks.SetSharedMaterials(renderer, materials);
        return renderer;
    }

    // A child render queue on "Root" (one material) over "Child" (none, no
    // renderer), "Grandchild" (two materials) and "Sibling" (one).
    public static void ChildQueue(int queue)
    {
        GameObject root = BenchScene.MakeInactive("Root");
        RendererWith(root, 1);
        GameObject child = BenchScene.MakeChild("Child", root);
        RendererWith(BenchScene.MakeChild("Grandchild", child), 2);
        RendererWith(BenchScene.MakeChild("Sibling", root), 1);
        ChildRenderQueue setter = root.AddComponentOfType(typeof(ChildRenderQueue)) as ChildRenderQueue;
        setter.queue = queue;
        root.active = true;
    }

    // The instance ids of the named object's renderer's materials.
    public static string RendererMaterialIDs(string name)
    {
        return IDs((BenchScene.Find(name).GetComponent(typeof(Renderer)) as Renderer).materials);
    }

    public static int SpriteMaterialID() { return BenchSprites.SpriteMaterial().GetInstanceID(); }

    public static void SignInButton()
    {
        BenchScene.Make("Sign In").AddComponentOfType(typeof(SignInButton));
    }

    public static void Click(string name) { BenchScene.Find(name).SendMessage(GameTexts.ClickMessage); }

    public static void DebugMessage()
    {
        GameObject holder = BenchScene.Make("Debugged");
        holder.AddComponentOfType(typeof(DebugMessage));
        holder.SendMessage("LogDebugMessage");
    }
}
