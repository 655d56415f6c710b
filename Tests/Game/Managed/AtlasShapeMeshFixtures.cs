// Fixtures of the atlas sprite tests: one sprite over entries of six and
// four vertices, and its mesh as text.
using OrvexEngine;

public static class AtlasChecks
{
    // The entries: a hexagon (six vertices, four triangles), a quad, and
    // the same quad with the other diagonal.
    public const int Hexagon = 0;
    public const int Quad = 1;
    public const int OtherDiagonal = 2;

    static AtlasShapeMesh sprite;

    // A sprite of the size and tint on the entry, awake.
    public static void MakeSprite(int entryIndex, Vector3 size, Color tint)
    {
        ShapeEntry hexagon = BenchSprites.Hexagon();
        ShapeEntry quad = BenchSprites.Quad("quad", -0.5f, -0.5f, 1.0f, 2.0f, BenchSprites.LetterTexels);
        ShapeEntry otherDiagonal = BenchSprites.Quad("other diagonal", -0.5f, -0.5f, 1.0f, 2.0f,
                                                     BenchSprites.LetterTexels);
        otherDiagonal.triangles = new int[] { 0, 3, 1, 0, 2, 3 };
        // A box larger than the vertices' own, as a sprite's padded box is.
        quad.bounds = new Vector3[] { new Vector3(0.0f, 0.5f, 0.0f), new Vector3(2.0f, 3.0f, 1.0f) };
        Material material = BenchSprites.SpriteMaterial();
        foreach (ShapeEntry entry in new ShapeEntry[] { hexagon, quad, otherDiagonal })
            entry.material = material;
        ShapeSet set = BenchSprites.MakeSet("Atlas Set", hexagon, quad, otherDiagonal);
        sprite = BenchSprites.MakeSprite<AtlasShapeMesh>("Sprite", set, Vector3.Zero);
        sprite.entryIndex = entryIndex;
        sprite.size = size;
        sprite.tint = tint;
        BenchSprites.Wake(sprite);
    }

    public static void SetEntry(int index) { sprite.SetEntry(index); }

    public static void SetSize(Vector3 size) { sprite.Size = size; }

    // The shown mesh, read back from the engine: "<positions> / <texture
    // coordinates> / <triangles> / <normals> / <colours>", each colour as
    // the engine stores it (bytes).
    public static string Shown()
    {
        Mesh mesh = BenchSprites.ShownMesh(sprite);
        if (!mesh)
            return "no mesh";
        string colors = "";
        foreach (Color32 color in mesh.colors32)
            colors += (colors.Length == 0 ? "" : " ") + color.r + "," + color.g + "," + color.b + "," + color.a;
        return BenchSprites.Points(mesh.vertices) + " / " + BenchSprites.Points(mesh.uv) + " / " +
               BenchSprites.Indices(mesh.triangles) + " / " + BenchSprites.Points(mesh.normals) + " / " + colors;
    }

    // "<the mesh's bounds> / <the component's GetBounds>".
    public static string Bounds()
    {
        return BenchSprites.Box(BenchSprites.ShownMesh(sprite).bounds) + " / " + BenchSprites.Box(sprite.GetBounds());
    }

    // Whether the component's arrays have the shown entry's vertex count.
    public static bool ArraysFitTheEntry()
    {
        int count = sprite.EntryVertexCount();
        return sprite.vertices.Length == count && sprite.normals.Length == count && sprite.colors.Length == count &&
               sprite.VertexCount() == count;
    }

    static Mesh destroyedMesh;

    public static void DestroySprite()
    {
        destroyedMesh = sprite.mesh;
        Object.Destroy(sprite.gameObject);
    }

    public static bool MeshDestroyed() { return destroyedMesh == null; }

    // A sprite without a set gets its mesh but no geometry; a set given
    // later shows its entry, material and all.
    public static string MakeSpriteWithoutSet()
    {
        sprite = BenchSprites.MakeSprite<AtlasShapeMesh>("Bare Sprite", null, Vector3.Zero);
        BenchSprites.Wake(sprite);
        Mesh mesh = BenchSprites.ShownMesh(sprite);
        return (mesh && mesh == sprite.mesh ? "own mesh " : "no mesh ") + (mesh ? mesh.vertexCount : -1);
    }

    public static void GiveSet()
    {
        ShapeEntry quad = BenchSprites.Quad("quad", -0.5f, -0.5f, 1.0f, 2.0f, BenchSprites.LetterTexels);
        quad.material = BenchSprites.SpriteMaterial();
        sprite.SetShapeSet(BenchSprites.MakeSet("Late Set", quad), 0);
    }

    public static bool DrawsEntryMaterial()
    {
        Material material = sprite.CurrentEntry.material;
        return material && sprite.renderer.sharedMaterial == material;
    }
}
