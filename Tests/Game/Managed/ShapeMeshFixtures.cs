// Fixtures of the shape-mesh base tests: a shape mesh that journals its
// virtual calls instead of building, the screen-fit scenes and the collider
// scenes (on atlas sprites, which set their collider up when they build).
using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

// Journals "<object>.<call>" for every virtual operation the base calls;
// its vertex count is the entry's it was last rebuilt for.
public class CountingShapeMesh : ShapeMesh
{
    public int builtVertexCount;

    public override void Build() { Journal.Add(gameObject.name + ".build"); }

    public override int VertexCount() { return builtVertexCount; }

    public override void RebuildForFrame()
    {
        builtVertexCount = EntryVertexCount();
        Journal.Add(gameObject.name + ".rebuild");
    }

    public override void UpdateGeometry() { Journal.Add(gameObject.name + ".geometry"); }

    public override void UpdateColors() { Journal.Add(gameObject.name + ".colors"); }

    public override void UpdateMaterial() { Journal.Add(gameObject.name + ".material"); }
}

public static class ShapeMeshChecks
{
    static CountingShapeMesh shape;
    static ShapeSet otherSet;

    // A counting shape on entry 0 of four: two quads with the same
    // triangles, a quad wound the other way, a hexagon.
    public static void MakeCounter()
    {
        ShapeEntry quad = BenchSprites.Quad("quad", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeEntry sameQuad = BenchSprites.Quad("same quad", 1.0f, 0.0f, 2.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeEntry flippedQuad = BenchSprites.Quad("flipped quad", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        flippedQuad.triangles = new int[] { 0, 3, 1, 0, 2, 3 };
        ShapeSet set = BenchSprites.MakeSet("Counted Set", quad, sameQuad, flippedQuad, BenchSprites.Hexagon());
        otherSet = BenchSprites.MakeSet("Other Set", quad);
        shape = BenchSprites.MakeSprite<CountingShapeMesh>("Shape", set, Vector3.Zero);
        shape.builtVertexCount = 4;
        BenchSprites.Wake(shape);
    }

    public static void SetTint(Color tint) { shape.Tint = tint; }

    public static void SetSize(Vector3 size) { shape.Size = size; }

    public static void SetEntry(int index) { shape.SetEntry(index); }

    // The same set again, or a set of one entry.
    public static void SetShapeSet(bool same, int index) { shape.SetShapeSet(same ? shape.shapeSet : otherSet, index); }

    // "<entry index> <set object>".
    public static string Shown() { return shape.EntryIndex + " " + shape.shapeSet.gameObject.name; }

    // A shape over entries named first, dup, dup, last.
    public static void MakeNamedEntries()
    {
        ShapeEntry first = BenchSprites.Quad("first", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeEntry dup = BenchSprites.Quad("dup", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeEntry dupToo = BenchSprites.Quad("dup", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeEntry last = BenchSprites.Quad("last", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeSet set = BenchSprites.MakeSet("Named Set", first, dup, dupToo, last);
        shape = BenchSprites.MakeSprite<CountingShapeMesh>("Shape", set, Vector3.Zero);
        BenchSprites.Wake(shape);
    }

    public static int FindEntry(string name) { return shape.FindEntry(name); }

    // Cameras of the screen-fit scenes, at z −10.
    public const int NoCamera = 0;
    // Half height 5.
    public const int Orthographic = 1;
    // A field of view of 60°.
    public const int Perspective = 2;

    // A scene of the camera (the main one), a screen scale when asked and a
    // counting shape at depth z of the size whose set has the pixel scale;
    // then the shape's FitToScreen. The size it gets.
    public static string Fit(int cameraKind, bool screenScale, float z, Vector3 size, float pixelScale)
    {
        Vector3 cameraPosition = new Vector3(0.0f, 0.0f, -10.0f);
        if (cameraKind == Orthographic)
            BenchSprites.MakeOrthographicCamera("Main Camera", cameraPosition, 5.0f, true);
        if (cameraKind == Perspective)
            BenchSprites.MakePerspectiveCamera("Main Camera", cameraPosition, 60.0f, true);
        if (screenScale)
            BenchScene.Make("Screen Scale").AddComponentOfType(typeof(ScreenScale));
        ShapeSet set = BenchSprites.MakeSet("Fit Set", BenchSprites.Quad("quad", 0.0f, 0.0f, 1.0f, 1.0f,
                                                                        BenchSprites.PanelTexels));
        set.pixelScale = pixelScale;
        shape = BenchSprites.MakeSprite<CountingShapeMesh>("Shape", set, new Vector3(0.0f, 0.0f, z));
        shape.size = size;
        BenchSprites.Wake(shape);
        shape.FitToScreen();
        Journal.Take();
        return BenchSprites.Points(new Vector3[] { shape.Size });
    }

    // Entries of the collider scenes, each a unit quad to draw.
    public const int BoxEntry = 0;
    public const int ParkedEntry = 1;
    public const int ConvexMeshEntry = 2;
    public const int MeshEntry = 3;
    public const int UntouchedEntry = 4;
    public const int UnknownKindEntry = 5;

    // What the collider scenes start with besides the sprite.
    public const int NothingElse = 0;
    // A box collider centred at (7, 0, 0).
    public const int OwnBox = 1;
    public const int Body = 2;
    // A mesh collider without a mesh.
    public const int OwnMeshCollider = 3;

    static AtlasShapeMesh sprite;

    static ShapeEntry CollisionEntry(string name, int kind)
    {
        ShapeEntry entry = BenchSprites.Quad(name, -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.LetterTexels);
        entry.collisionKind = kind;
        return entry;
    }

    // A tetrahedron off the origin: where the body's own centre of mass
    // would not be at the origin.
    static void Tetrahedron(ShapeEntry entry, bool convex)
    {
        entry.collisionVertices = new Vector3[] {
            new Vector3(2.0f, 2.0f, 0.0f), new Vector3(3.0f, 2.0f, 0.0f),
            new Vector3(2.0f, 3.0f, 0.0f), new Vector3(2.0f, 2.0f, 1.0f),
        };
        entry.collisionTriangles = new int[] { 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3 };
        entry.mirroredCollisionTriangles = new int[] { 0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2 };
        entry.convexCollision = convex;
    }

    // An atlas sprite of the size showing the collision entry, with what
    // else the scene asks for, awake.
    public static void MakeColliderScene(int entryIndex, Vector3 size, int extra)
    {
        ShapeEntry box = CollisionEntry("box", ShapeEntry.BoxCollision);
        box.collisionVertices = new Vector3[] { new Vector3(0.5f, 0.25f, 0.0f), new Vector3(1.0f, 0.5f, 0.25f) };
        ShapeEntry convexMesh = CollisionEntry("convex mesh", ShapeEntry.MeshCollision);
        Tetrahedron(convexMesh, true);
        ShapeEntry mesh = CollisionEntry("mesh", ShapeEntry.MeshCollision);
        Tetrahedron(mesh, false);
        ShapeSet set = BenchSprites.MakeSet("Collision Set", box, CollisionEntry("parked", ShapeEntry.ParkedCollision),
                                            convexMesh, mesh, CollisionEntry("untouched", 0),
                                            CollisionEntry("unknown kind", 4));
        sprite = BenchSprites.MakeSprite<AtlasShapeMesh>("Sprite", set, Vector3.Zero);
        sprite.entryIndex = entryIndex;
        sprite.size = size;
        if (extra == OwnBox)
        {
            BoxCollider own = sprite.gameObject.AddComponentOfType(typeof(BoxCollider)) as BoxCollider;
            own.center = new Vector3(7.0f, 0.0f, 0.0f);
        }
        if (extra == Body)
            sprite.gameObject.AddComponentOfType(typeof(Rigidbody));
        if (extra == OwnMeshCollider)
            sprite.gameObject.AddComponentOfType(typeof(MeshCollider));
        BenchSprites.Wake(sprite);
    }

    public static void SetColliderEntry(int index) { sprite.SetEntry(index); }

    // The sprite's colliders: "box <centre> <size>" for a box collider,
    // "mesh <vertices> / <triangles> / <convex or not>" for a mesh collider
    // (whose mesh must be the component's collision mesh), "body <centre of
    // mass>" for a body; "none" without any.
    public static string Colliders()
    {
        string text = "";
        BoxCollider box = sprite.GetComponent(typeof(BoxCollider)) as BoxCollider;
        if (box)
        {
            Vector3 centre;
            BenchHooks.GetBoxCenter(box, out centre);
            text += "box " + BenchSprites.Points(new Vector3[] { centre, box.size }) +
                    (box == sprite.boxCollider ? "" : " (not the component's)");
        }
        MeshCollider meshCollider = sprite.GetComponent(typeof(MeshCollider)) as MeshCollider;
        if (meshCollider)
        {
            Mesh collisionMesh = sprite.collisionMesh;
            bool own = collisionMesh && BenchHooks.GetMeshColliderMeshID(meshCollider) == collisionMesh.GetInstanceID();
            text += (text.Length == 0 ? "" : "; ") + "mesh " +
                    (own ? BenchSprites.Points(collisionMesh.vertices) + " / " +
                               BenchSprites.Indices(collisionMesh.triangles)
                         : "of another mesh") +
                    (BenchHooks.IsMeshColliderConvex(meshCollider) ? " / convex" : " / concave");
        }
        Rigidbody body = sprite.rigidbody;
        if (body)
        {
            Vector3 centre;
            BenchHooks.GetCenterOfMass(body, out centre);
            text += (text.Length == 0 ? "" : "; ") + "body " + BenchSprites.Points(new Vector3[] { centre });
        }
        return text.Length == 0 ? "none" : text;
    }

    // The serialized fields of a sprite type in the order the engine walks
    // them (base class first), with their types and the values a new
    // instance holds: "<name>:<type>=<value>", a component's before it wakes.
    public static string SerializedFields(string typeName)
    {
        Type type = typeof(ShapeMesh).Assembly.GetType(typeName);
        object instance;
        if (typeof(Component).IsAssignableFrom(type))
            instance = BenchScene.MakeInactive("Layout " + typeName).AddComponentOfType(type);
        else
            instance = Activator.CreateInstance(type);
        StringBuilder text = new StringBuilder();
        AppendFields(text, type, instance);
        return text.ToString();
    }

    static void AppendFields(StringBuilder text, Type type, object instance)
    {
        if (type == typeof(MonoBehaviour) || type == typeof(object))
            return;
        AppendFields(text, type.BaseType, instance);
        foreach (FieldInfo field in type.GetFields(BindingFlags.Instance | BindingFlags.Public |
                                                   BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
        {
            if (field.IsNotSerialized || !field.IsPublic)
                continue;
            text.Append(text.Length == 0 ? "" : " ").Append(field.Name).Append(':').Append(field.FieldType.Name)
                .Append('=').Append(ValueText(field.GetValue(instance)));
        }
    }

    static string ValueText(object value)
    {
        if (value == null)
            return "none";
        if (value is int[])
            return "[" + BenchSprites.Indices((int[])value) + "]";
        if (value is float)
            return BenchText.Of((float)value);
        if (value is bool)
            return BenchText.Of((bool)value);
        if (value is Vector3)
            return BenchSprites.Points(new Vector3[] { (Vector3)value });
        if (value is Color)
            return BenchSprites.Colors(new Color[] { (Color)value });
        if (value is OrvexEngine.Object)
            return (OrvexEngine.Object)value ? "set" : "none";
        return value.ToString() == "" ? "\"\"" : value.ToString();
    }
}
