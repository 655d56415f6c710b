// Fixtures of the nine-slice panel tests: one panel at a time, built from a
// chosen entry, and its mesh as text.
using OrvexEngine;

public static class NineSliceChecks
{
    // The entries MakePanel chooses from.
    public const int UnitQuad = 0;
    // A quad from (−0.5, −0.5) of 1 × 2 over the sheet's panel half.
    public const int OffsetQuad = 1;
    // Three vertices: no panel.
    public const int Triangle = 2;

    static NineSliceMesh panel;

    static ShapeEntry EntryOf(int kind)
    {
        if (kind == OffsetQuad)
            return BenchSprites.Quad("offset", -0.5f, -0.5f, 1.0f, 2.0f, BenchSprites.PanelTexels);
        if (kind == Triangle)
            return BenchSprites.Polygon("triangle", new Vector3[] { Vector3.Zero, Vector3.AxisX, Vector3.AxisY },
                                        new int[] { 0, 2, 1 });
        return BenchSprites.Quad("unit", 0.0f, 0.0f, 1.0f, 1.0f, new Rect(0.0f, 0.0f, 1.0f, 1.0f));
    }

    // A panel of the entry at the size, with every border the same, awake.
    public static void MakePanel(int kind, Vector3 size, float border)
    {
        ShapeEntry entry = EntryOf(kind);
        entry.material = BenchSprites.SpriteMaterial();
        ShapeSet set = BenchSprites.MakeSet("Panel Set", entry);
        panel = BenchSprites.MakeSprite<NineSliceMesh>("Panel", set, Vector3.Zero);
        panel.size = size;
        panel.topBorder = border;
        panel.bottomBorder = border;
        panel.leftBorder = border;
        panel.rightBorder = border;
        BenchSprites.Wake(panel);
    }

    // The panel's mesh, read back from the engine: "<positions> / <texture
    // coordinates> / <bounds>".
    public static string Grid()
    {
        Mesh mesh = BenchSprites.ShownMesh(panel);
        if (!mesh)
            return "no mesh";
        return BenchSprites.Points(mesh.vertices) + " / " + BenchSprites.Points(mesh.uv) + " / " +
               BenchSprites.Box(mesh.bounds);
    }

    public static void SetSize(Vector3 size) { panel.Size = size; }

    // Triangles of the panel's mesh, and how many of them the camera (on
    // −z, looking along +z) sees wound clockwise: "<indices> <clockwise
    // triangles>".
    public static string Winding()
    {
        Mesh mesh = BenchSprites.ShownMesh(panel);
        return WindingOf(mesh.vertices, mesh.triangles);
    }

    // The same for a new entry's own triangles over the unit quad.
    public static string EntryQuadWinding()
    {
        ShapeEntry entry = EntryOf(UnitQuad);
        return WindingOf(entry.vertices, entry.triangles);
    }

    static string WindingOf(Vector3[] vertices, int[] triangles)
    {
        int clockwise = 0;
        for (int first = 0; first + 2 < triangles.Length; first += 3)
        {
            Vector3 a = vertices[triangles[first]];
            Vector3 b = vertices[triangles[first + 1]];
            Vector3 c = vertices[triangles[first + 2]];
            if (Vector3.Cross(b - a, c - a).z < 0.0f)
                ++clockwise;
        }
        return triangles.Length + " " + clockwise;
    }

    // The vertex colours after a tint: the component's colours, and the
    // mesh's first colour as bytes.
    public static string Tinted(bool premultiply, Color tint)
    {
        panel.shapeSet.premultiplyTint = premultiply;
        panel.Tint = tint;
        Color32 stored = BenchSprites.ShownMesh(panel).colors32[0];
        return BenchSprites.Colors(new Color[] { panel.colors[0], panel.colors[15] }) + " / " + stored.r + "," +
               stored.g + "," + stored.b + "," + stored.a;
    }

    // Whether the renderer draws the entry's material.
    public static bool DrawsEntryMaterial()
    {
        return panel.renderer.sharedMaterial == panel.CurrentEntry.material && panel.CurrentEntry.material;
    }

    // The entry index after waking, and the size.
    public static string State()
    {
        return panel.EntryIndex + " " + BenchSprites.Points(new Vector3[] { panel.Size });
    }

    // The main camera: orthographic with a half height of 4.
    public static void MakeCamera()
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 4.0f, true);
    }

    // A panel at entry 7 of a one-entry set that fits itself to the screen
    // at start.
    public static void MakeFittedPanel()
    {
        ShapeSet set = BenchSprites.MakeSet("Panel Set", EntryOf(UnitQuad));
        set.pixelScale = 0.5f;
        panel = BenchSprites.MakeSprite<NineSliceMesh>("Panel", set, Vector3.Zero);
        panel.entryIndex = 7;
        panel.fitToScreen = true;
        BenchSprites.Wake(panel);
    }

    // A panel without a shape set: no mesh, no error.
    public static string MakeBarePanel()
    {
        panel = BenchSprites.MakeSprite<NineSliceMesh>("Bare Panel", null, Vector3.Zero);
        BenchSprites.Wake(panel);
        return panel.mesh ? "mesh" : "no mesh";
    }

    static Mesh destroyedMesh;

    // Destroys the panel's object, keeping its mesh to look at.
    public static void DestroyPanel()
    {
        destroyedMesh = panel.mesh;
        Object.Destroy(panel.gameObject);
    }

    public static bool MeshDestroyed() { return destroyedMesh == null; }
}
