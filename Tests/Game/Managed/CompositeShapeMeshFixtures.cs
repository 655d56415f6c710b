// Fixtures of the composite mesh tests: a shape set of a box-colliding quad,
// a mesh-colliding wedge, a quad without collision geometry and a box entry
// short of its extent; a composite object whose placements the test adds
// before it wakes; its meshes read back from the engine as text.
using OrvexEngine;

public static class CompositeChecks
{
    public const int BoxQuad = 0;
    public const int Wedge = 1;
    public const int PlainQuad = 2;
    public const int ShortBox = 3;

    static ShapeSet set;
    static CompositeShapeMesh composite;
    static Mesh formerCollisionMesh;
    static ShapePlacement[] pending = new ShapePlacement[0];

    static ShapeSet MakeSet()
    {
        ShapeEntry boxQuad = BenchSprites.Quad("box quad", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        boxQuad.collisionKind = ShapeEntry.BoxCollision;
        boxQuad.collisionVertices = new Vector3[] { Vector3.Zero, new Vector3(1.0f, 2.0f, 3.0f) };

        ShapeEntry wedge = BenchSprites.Quad("wedge", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.LetterTexels);
        wedge.collisionKind = ShapeEntry.MeshCollision;
        wedge.collisionVertices = new Vector3[] {
            new Vector3(0.0f, 0.0f, -1.0f), new Vector3(1.0f, 0.0f, -1.0f), new Vector3(0.0f, 1.0f, -1.0f),
            new Vector3(0.0f, 0.0f, 1.0f),
        };
        wedge.collisionTriangles = new int[] { 0, 1, 2, 0, 3, 1 };
        wedge.mirroredCollisionTriangles = new int[] { 0, 2, 1, 0, 1, 3 };

        ShapeEntry plainQuad = BenchSprites.Quad("plain quad", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);

        ShapeEntry shortBox = BenchSprites.Quad("short box", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        shortBox.collisionKind = ShapeEntry.BoxCollision;
        shortBox.collisionVertices = new Vector3[] { Vector3.Zero };

        ShapeSet made = BenchSprites.MakeSet("Composite Set", boxQuad, wedge, plainQuad, shortBox);
        made.materials = new Material[] { BenchSprites.SpriteMaterial() };
        return made;
    }

    // A placement for the next composite (or for Replace): the entry scaled,
    // turned by degrees about z, moved and coloured.
    public static void Place(string name, int entryIndex, Vector3 scale, float degrees, Vector3 position, Color color)
    {
        ShapePlacement placement = new ShapePlacement();
        placement.name = name;
        placement.entryIndex = entryIndex;
        placement.scale = scale;
        placement.rotation = Quaternion.AngleAxis(degrees, new Vector3(0.0f, 0.0f, 1.0f));
        placement.position = position;
        placement.color = color;
        ShapePlacement[] grown = new ShapePlacement[pending.Length + 1];
        pending.CopyTo(grown, 0);
        grown[pending.Length] = placement;
        pending = grown;
    }

    public static void PlaceEntry(int entryIndex) { Place("", entryIndex, Vector3.One, 0.0f, Vector3.Zero, Color.White); }

    public static void PlaceScaled(int entryIndex, Vector3 scale)
    {
        Place("", entryIndex, scale, 0.0f, Vector3.Zero, Color.White);
    }

    // A composite of the placed entries, awake. boxFirst gives the object a
    // box collider before its mesh collider (the box is then its primary
    // collider); meshCollider alone a mesh collider; neither no collider.
    public static void Make(bool boxFirst, bool meshCollider)
    {
        set = MakeSet();
        GameObject piece = BenchScene.MakeInactive("Piece");
        piece.AddComponentOfType(typeof(MeshFilter));
        piece.AddComponent("MeshRenderer");
        if (boxFirst)
            piece.AddComponentOfType(typeof(BoxCollider));
        if (meshCollider)
            piece.AddComponentOfType(typeof(MeshCollider));
        composite = piece.AddComponentOfType<CompositeShapeMesh>();
        composite.shapeSet = set;
        composite.placements = pending;
        pending = new ShapePlacement[0];
        piece.active = true;
        formerCollisionMesh = composite.collisionMesh;
    }

    // The placements given since, or none when there are none, then Rebuild.
    public static void Replace()
    {
        formerCollisionMesh = composite.collisionMesh;
        composite.placements = pending.Length > 0 ? pending : null;
        pending = new ShapePlacement[0];
        composite.Rebuild();
    }

    public static void DropSet()
    {
        formerCollisionMesh = composite.collisionMesh;
        composite.shapeSet = null;
        composite.Rebuild();
    }

    // The render mesh the filter shows: "<positions> / <texture coordinates>
    // / <colours> / <triangles>".
    public static string RenderMesh()
    {
        MeshFilter filter = composite.GetComponent(typeof(MeshFilter)) as MeshFilter;
        Mesh mesh = filter ? filter.sharedMesh : null;
        if (!mesh || mesh != composite.mesh)
            return "not the composite's mesh";
        return BenchSprites.Points(mesh.vertices) + " / " + BenchSprites.Points(mesh.uv) + " / " +
               BenchSprites.Colors(mesh.colors) + " / " + BenchSprites.Indices(mesh.triangles);
    }

    public static string Vertex(int index)
    {
        return BenchSprites.Points(new Vector3[] { composite.mesh.vertices[index] });
    }

    public static string Bounds() { return BenchSprites.Box(composite.mesh.bounds); }

    public static bool DrawsTheSetsMaterial()
    {
        return composite.renderer.sharedMaterial == set.materials[0];
    }

    // The collision mesh: "<positions> / <indices>", "none" without one.
    public static string Collision()
    {
        Mesh mesh = composite.collisionMesh;
        if (!mesh)
            return "none";
        return BenchSprites.Points(mesh.vertices) + " / " + BenchSprites.Indices(mesh.triangles);
    }

    // "given" when the object's mesh collider has the collision mesh, "kept"
    // when it has none of its own while the composite has none, "no mesh
    // collider", else "other".
    public static string MeshColliderMesh()
    {
        MeshCollider meshCollider = composite.GetComponent(typeof(MeshCollider)) as MeshCollider;
        if (!meshCollider)
            return "no mesh collider";
        int shown = BenchHooks.GetMeshColliderMeshID(meshCollider);
        Mesh mesh = composite.collisionMesh;
        if (mesh && shown == mesh.GetInstanceID())
            return "given";
        return shown == 0 ? "no mesh" : "other";
    }

    // Whether the collision mesh the last Replace or DropSet found was
    // destroyed.
    public static bool FormerCollisionMeshDestroyed()
    {
        return (object)formerCollisionMesh != null && formerCollisionMesh == null;
    }

    // How the collision triangles of the first box (vertices 0 to 7, indices
    // 0 to 23) face: "outward" when every normal (the cross product of the
    // edges from the first corner to the second and third, the direction in
    // which a triangle whose corners run clockwise as seen faces the viewer)
    // points away from the box's middle, "inward" when every one points into
    // it, else "mixed"; "flat" when a triangle has no area.
    public static string BoxWinding()
    {
        Vector3[] vertices = composite.collisionMesh.vertices;
        int[] indices = composite.collisionMesh.triangles;
        Vector3 middle = Vector3.Zero;
        for (int corner = 0; corner < 8; ++corner)
            middle += vertices[corner] * 0.125f;
        int outward = 0;
        int inward = 0;
        for (int first = 0; first < 24; first += 3)
        {
            Vector3 a = vertices[indices[first]];
            Vector3 b = vertices[indices[first + 1]];
            Vector3 c = vertices[indices[first + 2]];
            Vector3 normal = Vector3.Cross(b - a, c - a);
            float facing = Vector3.Dot(normal, (a + b + c) * (1.0f / 3.0f) - middle);
            if (facing > 0.0f)
                ++outward;
            else if (facing < 0.0f)
                ++inward;
            else
                return "flat";
        }
        return outward == 8 ? "outward" : inward == 8 ? "inward" : "mixed";
    }
}
