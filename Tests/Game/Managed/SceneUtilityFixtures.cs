// Fixtures of the scene utility tests: objects shown, hidden and destroyed
// at start, a vertex-tinted mesh, ambient fades, the aspect lock, a GUI
// texture laid out by screen width and a two-point line.
using OrvexEngine;

public static class SceneUtilityScenes
{
    static AmbientFade fade;

    static string Channels(Color color)
    {
        return color.r.ToString("0.###") + " " + color.g.ToString("0.###") + " " + color.b.ToString("0.###") + " " +
               color.a.ToString("0.###");
    }

    static string Flag(string name)
    {
        GameObject found = BenchScene.Find(name);
        if (!found)
            return name + " gone";
        return name + " " + (found.active ? "on" : "off");
    }

    static GameObject WithChild(string name, bool active)
    {
        GameObject parent = BenchScene.Make(name);
        BenchScene.MakeChild(name + " Child", parent).active = active;
        parent.active = active;
        return parent;
    }

    static T Component<T>(string name) where T : Component
    {
        GameObject holder = BenchScene.MakeInactive(name);
        return holder.AddComponentOfType(typeof(T)) as T;
    }

    // Every simple component over its own objects, all waking together.
    public static void StartUtilities()
    {
        DestroyListed destroyer = Component<DestroyListed>("Destroyer");
        destroyer.objects = new Object[] { BenchScene.Make("Listed A"), null, BenchScene.Make("Listed B") };

        HideOnStart hideSelf = Component<HideOnStart>("Hide Self");
        BenchScene.MakeChild("Hide Self Child", hideSelf.gameObject);
        HideOnStart hideDeep = Component<HideOnStart>("Hide Deep");
        hideDeep.recursive = true;
        BenchScene.MakeChild("Hide Deep Child", hideDeep.gameObject);
        HideOnStart hideOther = Component<HideOnStart>("Hide Other");
        hideOther.target = WithChild("Other", true);

        ShowTarget showFlat = Component<ShowTarget>("Show Flat");
        showFlat.target = WithChild("Flat", false);
        ShowTarget showDeep = Component<ShowTarget>("Show Deep");
        showDeep.target = WithChild("Deep", false);
        showDeep.recursive = true;
        ActivateObject activate = Component<ActivateObject>("Activate");
        activate.target = WithChild("Activated", false);
        Component<ActivateObject>("Activate Nothing");

        GameObject cameraObject = BenchScene.MakeInactive("Locked Camera");
        cameraObject.AddComponentOfType(typeof(Camera));
        CameraAspectLock aspectLock = cameraObject.AddComponentOfType(typeof(CameraAspectLock)) as CameraAspectLock;
        aspectLock.aspect = 2.0f;

        foreach (string name in new string[] { "Destroyer", "Hide Self", "Hide Deep", "Hide Other", "Show Flat",
                                               "Show Deep", "Activate", "Activate Nothing", "Locked Camera" })
            BenchScene.Find(name).active = true;
    }

    // The active flags after the start, and the web-player flag.
    public static string Utilities()
    {
        string[] names = { "Listed A", "Listed B", "Hide Self", "Hide Self Child", "Hide Deep", "Hide Deep Child",
                           "Other", "Other Child", "Flat", "Flat Child", "Deep", "Deep Child", "Activated",
                           "Activated Child" };
        string flags = "";
        foreach (string name in names)
            flags += Flag(name) + ", ";
        return flags + "web " + PlatformFlags.IsWebPlayer();
    }

    // A GUI texture at (0.3, 0.4, 2) laid out with the margin; gives the
    // texture's instance id (its inset is set natively, then wake it).
    public static int LayoutTexture(float marginFraction)
    {
        GameObject holder = BenchScene.MakeInactive("Laid Out");
        holder.transform.Position = new Vector3(0.3f, 0.4f, 2.0f);
        GUITexture texture = holder.AddComponentOfType(typeof(GUITexture)) as GUITexture;
        ScreenWidthLayout layout = holder.AddComponentOfType(typeof(ScreenWidthLayout)) as ScreenWidthLayout;
        layout.marginFraction = marginFraction;
        return texture.GetInstanceID();
    }

    public static void Wake(string name) { BenchScene.Find(name).active = true; }

    public static string Position(string name)
    {
        Vector3 at = BenchScene.Find(name).transform.Position;
        return at.x.ToString("0.####") + " " + at.y.ToString("0.####") + " " + at.z.ToString("0.####");
    }

    // A line between "Line From" and "Line To".
    public static void Line()
    {
        GameObject holder = BenchScene.MakeInactive("Line");
        TwoPointLine twoPoints = holder.AddComponentOfType(typeof(TwoPointLine)) as TwoPointLine;
        twoPoints.line = holder.AddComponentOfType(typeof(LineRenderer)) as LineRenderer;
        twoPoints.from = BenchScene.Make("Line From");
        twoPoints.to = BenchScene.Make("Line To");
        holder.active = true;
    }

    public static void MoveTo(string name, float x, float y, float z)
    {
        BenchScene.Find(name).transform.Position = new Vector3(x, y, z);
    }

    public static string LinePoints()
    {
        LineRenderer line = BenchScene.Find("Line").GetComponent(typeof(LineRenderer)) as LineRenderer;
        Vector3 from;
        Vector3 to;
        BenchHooks.GetLinePoint(line, 0, out from);
        BenchHooks.GetLinePoint(line, 1, out to);
        return from.x + " " + from.y + " " + from.z + " | " + to.x + " " + to.y + " " + to.z;
    }

    public static void SetAmbient(float r, float g, float b, float a)
    {
        RenderSettings.ambientLight = new Color(r, g, b, a);
    }

    public static string Ambient() { return Channels(RenderSettings.ambientLight); }

    // A mesh of three vertices coloured red, green and grey 0.6 at alpha
    // 0.2, tinted by the ambient light; with a mesh filter or without.
    public static void TintedMesh(bool withFilter)
    {
        GameObject holder = BenchScene.MakeInactive(withFilter ? "Tinted" : "Untinted");
        if (withFilter)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { Vector3.Zero, Vector3.One, Vector3.AxisZ };
            mesh.colors = new Color[] { new Color(1.0f, 0.0f, 0.0f, 1.0f), new Color(0.0f, 1.0f, 0.0f, 1.0f),
                                        new Color(0.6f, 0.6f, 0.6f, 0.2f) };
            MeshFilter filter = holder.AddComponentOfType(typeof(MeshFilter)) as MeshFilter;
            filter.mesh = mesh;
        }
        holder.AddComponentOfType(typeof(AmbientVertexTint));
        holder.active = true;
    }

    // The tinted object's mesh (its own copy).
    static Mesh TintedObjectMesh()
    {
        return (BenchScene.Find("Tinted").GetComponent(typeof(MeshFilter)) as MeshFilter).mesh;
    }

    // The mesh's colours in the bytes the mesh keeps, "|" between vertices.
    public static string MeshColors()
    {
        string text = "";
        foreach (Color32 color in TintedObjectMesh().colors32)
            text += (text.Length > 0 ? " | " : "") + color.r + " " + color.g + " " + color.b + " " + color.a;
        return text;
    }

    // Overwrites the mesh's colours with blue, to see whether the tint
    // writes them again.
    public static void PaintMeshBlue()
    {
        Color blue = new Color(0.0f, 0.0f, 1.0f, 1.0f);
        TintedObjectMesh().colors = new Color[] { blue, blue, blue };
    }

    // An ambient fade to black at the speed, beside an active launcher.
    public static void Fade(float fadeSpeed)
    {
        GameObject launcherObject = BenchScene.MakeInactive("Launcher");
        GameState.launcher = launcherObject.AddComponentOfType(typeof(Launcher)) as Launcher;
        launcherObject.active = true;
        fade = Component<AmbientFade>("Fade");
        fade.fadeSpeed = fadeSpeed;
        fade.gameObject.active = true;
    }

    public static void EnableFade(bool enabled) { fade.enabled = enabled; }

    public static void DestroyFade() { OrvexEngine.Object.Destroy(fade.gameObject); }
}
