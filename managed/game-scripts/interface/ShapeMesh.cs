using System;
using OrvexEngine;

// Shows one entry of a shape set on its game object: the base of every
// sprite, icon and panel. It keeps the shape set, the shown entry, a tint and
// a size (a per-axis factor on the entry's positions and collision data; a
// negative component mirrors), keeps the object's collider in step with the
// entry's collision data and can fit its size to the screen at start.
//
// A subclass builds the render mesh (Build) when it wakes and refreshes the
// part a change affects through the virtual operations below: geometry when
// the size changes (UpdateGeometry), topology when the entry changes
// (RebuildForFrame, or UpdateGeometry when the new entry has the shown
// entry's vertex count and triangles), colours when the tint changes
// (UpdateColors) and the renderer's material (UpdateMaterial). The subclass
// builds at Awake, so that Start here, which fits the size to the screen,
// finds the mesh built; a subclass declaring a Start of its own calls this
// one.
//
// The public fields are what a scene sets. At run time the tint, the size and
// the entry change through Tint, Size, SetEntry and SetShapeSet, which
// refresh the mesh.
public abstract class ShapeMesh : MonoBehaviour
{
    // Where a parked box collider waits: far behind everything, with no
    // extent.
    static readonly Vector3 ParkedCentre = new Vector3(0.0f, 0.0f, -100000.0f);

    // Where the entries come from.
    public ShapeSet shapeSet;
    // The box collider driven by the entry's collision data (found or added
    // by SetupCollider).
    public BoxCollider boxCollider;
    // The mesh collider of mesh collision data (found or added by
    // SetupCollider).
    public MeshCollider meshCollider;
    // The entry's collision vertices scaled by the size: the collision
    // mesh's vertices. Made at run time.
    [NonSerialized] public Vector3[] collisionVertexBuffer;
    // The mesh given to meshCollider, made at run time and owned by this
    // component (a copy of the object makes its own).
    [NonSerialized] public Mesh collisionMesh;
    // The vertex colour of the whole mesh.
    public Color tint = Color.White;
    // The factor on each axis of the entry's positions and collision data.
    public Vector3 size = Vector3.One;
    // The shown entry of shapeSet.entries.
    public int entryIndex;
    // Start fits the size to the screen (FitToScreen).
    public bool fitToScreen;

    // The vertex colour. Setting a colour that differs from the current one
    // (beyond the engine's colour tolerance) refreshes the colours; an equal
    // one does nothing.
    public Color Tint
    {
        get { return tint; }
        set
        {
            if (value != tint)
            {
                tint = value;
                UpdateColors();
            }
        }
    }

    // The per-axis factor. Setting a size that differs from the current one
    // (beyond the engine's vector tolerance) refreshes the geometry, then the
    // collider; an equal one does nothing.
    public Vector3 Size
    {
        get { return size; }
        set
        {
            if (value != size)
            {
                size = value;
                UpdateGeometry();
                UpdateCollider();
            }
        }
    }

    // The shown entry's index.
    public int EntryIndex
    {
        get { return entryIndex; }
    }

    // The shown entry; none without a shape set or for an index outside its
    // entries.
    public ShapeEntry CurrentEntry
    {
        get { return EntryAt(entryIndex); }
    }

    // Whether SetupCollider gives the object a box collider whatever the
    // entry's collision kind (unless the object has a mesh collider); here
    // only box data get one.
    public virtual bool UsesBoxCollider() { return false; }

    // Makes the render mesh for the current entry; runs once, when the
    // subclass wakes.
    public abstract void Build();

    // The vertex count of the render mesh as built.
    public abstract int VertexCount();

    // The entry changed and its vertex count or triangles may differ from
    // the mesh's.
    public abstract void RebuildForFrame();

    // Positions (and texture coordinates) must be refreshed: the size changed,
    // or the entry changed to one with the same vertex count and triangles.
    public abstract void UpdateGeometry();

    // The tint changed.
    public abstract void UpdateColors();

    // The current entry's material may differ from the renderer's.
    public abstract void UpdateMaterial();

    // Runs after every component of the object woke, so after the subclass
    // built its mesh.
    protected virtual void Start()
    {
        if (fitToScreen)
            FitToScreen();
    }

    // Shows the entry at index, clamped into the shape set's entries: the
    // geometry or topology, the material, then the collider. The shown index
    // does nothing; nothing without a shape set with entries.
    public void SetEntry(int index)
    {
        if (index == entryIndex)
            return;
        if (!shapeSet || shapeSet.EntryCount == 0)
            return;
        ShapeEntry shown = CurrentEntry;
        index = ScalarMath.Clamp(index, 0, shapeSet.EntryCount - 1);
        ShapeEntry next = EntryAt(index);
        entryIndex = index;
        // Refreshing positions alone keeps the mesh's vertex count and
        // triangles, which is right only when the new entry has both.
        if (shown != null && next != null && VertexCount() == LengthOf(next.vertices) &&
            SameIndices(shown.triangles, next.triangles))
            UpdateGeometry();
        else
            RebuildForFrame();
        UpdateMaterial();
        UpdateCollider();
    }

    // Shows the entry at index of the set (stored when it differs from the
    // current one). Always redraws, also for the shown set and index.
    public void SetShapeSet(ShapeSet set, int index)
    {
        if (set != shapeSet)
            shapeSet = set;
        entryIndex = -1;
        SetEntry(index);
    }

    // The index of the first entry whose name equals text (ordinal); 0 when
    // no entry has it.
    public int FindEntry(string text)
    {
        int count = shapeSet ? shapeSet.EntryCount : 0;
        for (int index = 0; index < count; ++index)
        {
            ShapeEntry entry = shapeSet.entries[index];
            if (entry != null && string.Equals(entry.name, text, StringComparison.Ordinal))
                return index;
        }
        return 0;
    }

    // The current entry's vertex count; 0 without an entry.
    public int EntryVertexCount()
    {
        ShapeEntry entry = CurrentEntry;
        return entry != null ? LengthOf(entry.vertices) : 0;
    }

    // The current entry's triangle index count; 0 without an entry.
    public int EntryTriangleCount()
    {
        ShapeEntry entry = CurrentEntry;
        return entry != null ? LengthOf(entry.triangles) : 0;
    }

    // target[i] = the current entry's vertex i times the size, componentwise,
    // for every vertex of the entry.
    public void CopyScaledVertices(Vector3[] target)
    {
        ShapeEntry entry = CurrentEntry;
        int count = EntryVertexCount();
        for (int index = 0; index < count; ++index)
            target[index] = Scaled(entry.vertices[index]);
    }

    // target[i] = the vertex colour (VertexTint) for every vertex of the
    // current entry.
    public void FillTintColors(Color[] target)
    {
        Color color = VertexTint();
        int count = EntryVertexCount();
        for (int index = 0; index < count; ++index)
            target[index] = color;
    }

    // The current entry's box (bounds: centre, size) scaled by the size.
    public Bounds GetBounds()
    {
        ShapeEntry entry = CurrentEntry;
        return ScaledBox(entry != null ? entry.bounds : null);
    }

    // The current entry's second box (secondBounds) scaled by the size.
    public Bounds GetSecondBounds()
    {
        ShapeEntry entry = CurrentEntry;
        return ScaledBox(entry != null ? entry.secondBounds : null);
    }

    // Sizes the shape to the screen: the half height of the view at the
    // object's depth times the set's pixelScale, on every axis, each axis
    // keeping its sign (0 counts as positive). The half height comes from
    // the scene's ScreenScale, else from the main camera, else it is 1.
    // Applied through Size. Nothing without a shape set.
    public void FitToScreen()
    {
        if (!shapeSet)
            return;
        float scale = ScreenScale.ViewHalfHeightAt(transform) * shapeSet.pixelScale;
        Size = ScreenScale.SignedUniform(size, scale);
    }

    // Moves boxCollider to the current entry: kind 2 places it on the
    // entry's box scaled by the size; kind 0 leaves it; any other kind parks
    // it out of reach with no extent. Nothing without a box collider.
    public void UpdateCollider()
    {
        ShapeEntry entry = CurrentEntry;
        if (!boxCollider || entry == null)
            return;
        if (entry.collisionKind == ShapeEntry.BoxCollision)
        {
            boxCollider.center = Scaled(ElementOf(entry.collisionVertices, 0));
            boxCollider.Extents = Scaled(ElementOf(entry.collisionVertices, 1));
        }
        else if (entry.collisionKind != ShapeEntry.NoCollisionHandling)
        {
            boxCollider.center = ParkedCentre;
            boxCollider.Extents = Vector3.Zero;
        }
    }

    // Gives the object the collider the current entry's collision data ask
    // for, then places it (UpdateCollider). Colliders already on the object
    // are taken over. Mesh data get a mesh collider over the scaled collision
    // vertices (the mirrored triangles for a mirrored size) on an object
    // without a box collider; a body on the object gets its centre of mass
    // at its origin. Box data get a box collider unless a mesh collider is
    // there. Data the object cannot collide as are logged and leave its
    // colliders as they are. Nothing for kind 0.
    public void SetupCollider()
    {
        ShapeEntry entry = CurrentEntry;
        if (entry == null || entry.collisionKind == ShapeEntry.NoCollisionHandling)
            return;
        int kind = entry.collisionKind;
        if (collider)
        {
            boxCollider = GetComponent(typeof(BoxCollider)) as BoxCollider;
            meshCollider = GetComponent(typeof(MeshCollider)) as MeshCollider;
        }
        if ((!UsesBoxCollider() && kind != ShapeEntry.BoxCollision) || meshCollider)
        {
            if (kind == ShapeEntry.MeshCollision && !boxCollider)
                SetupMeshCollider(entry);
            else if (kind != ShapeEntry.ParkedCollision && Application.isPlaying)
                Debug.WriteError("The shape mesh of \"" + gameObject.name + "\" sets up no collider for entry \"" +
                                 entry.name + "\" of collision kind " + kind + ": mesh data (kind 3) need an " +
                                 "object without a box collider, box data (kind 2) one without a mesh collider, " +
                                 "and kinds other than 0 to 3 have no collision geometry.");
        }
        else if (!boxCollider)
        {
            boxCollider = gameObject.AddComponentOfType(typeof(BoxCollider)) as BoxCollider;
        }
        UpdateCollider();
    }

    // What a subclass does when it wakes, once its own start-up is done: with
    // a shape set, an entryIndex outside its entries is reset to 0 and the
    // mesh is built; without one the component stays without geometry.
    protected void BuildFromSet()
    {
        if (!shapeSet)
            return;
        if (entryIndex < 0 || entryIndex >= shapeSet.EntryCount)
            entryIndex = 0;
        Build();
    }

    // The vertex colour of the tint: its red, green and blue multiplied by
    // its alpha when the set asks for premultiplied colours.
    protected Color VertexTint()
    {
        Color color = tint;
        if (shapeSet && shapeSet.premultiplyTint)
        {
            color.r = color.r * color.a;
            color.g = color.g * color.a;
            color.b = color.b * color.a;
        }
        return color;
    }

    // The renderer draws the current entry's material: replaced only when
    // the renderer's shared material differs from it. Nothing without a
    // renderer or an entry.
    protected void ApplyEntryMaterial()
    {
        Renderer shown = renderer;
        ShapeEntry entry = CurrentEntry;
        if (shown && entry != null && shown.sharedMaterial != entry.material)
            shown.material = entry.material;
    }

    void SetupMeshCollider(ShapeEntry entry)
    {
        if (!meshCollider)
            meshCollider = gameObject.AddComponentOfType(typeof(MeshCollider)) as MeshCollider;
        if (!collisionMesh)
            collisionMesh = new Mesh();
        int count = LengthOf(entry.collisionVertices);
        collisionVertexBuffer = new Vector3[count];
        for (int index = 0; index < count; ++index)
            collisionVertexBuffer[index] = Scaled(entry.collisionVertices[index]);
        collisionMesh.vertices = collisionVertexBuffer;
        // A mirrored placement turns every triangle inside out.
        bool mirrored = size.x * size.y * size.z < 0.0f;
        collisionMesh.triangles = mirrored ? entry.mirroredCollisionTriangles : entry.collisionTriangles;
        if (meshCollider)
        {
            meshCollider.sharedMesh = collisionMesh;
            meshCollider.convex = entry.convexCollision;
        }
        Rigidbody body = rigidbody;
        if (body)
            body.centerOfMass = Vector3.Zero;
    }

    ShapeEntry EntryAt(int index)
    {
        if (!shapeSet || index < 0 || index >= shapeSet.EntryCount)
            return null;
        return shapeSet.entries[index];
    }

    // The point times the size, componentwise.
    Vector3 Scaled(Vector3 point)
    {
        Vector3 scaled = point;
        scaled.ScaleInPlace(size);
        return scaled;
    }

    // A box of a (centre, size) pair scaled by the size; an empty box at the
    // origin when the pair is missing.
    Bounds ScaledBox(Vector3[] box)
    {
        return new Bounds(Scaled(ElementOf(box, 0)), Scaled(ElementOf(box, 1)));
    }

    static Vector3 ElementOf(Vector3[] points, int index)
    {
        return points != null && index < points.Length ? points[index] : Vector3.Zero;
    }

    protected static int LengthOf(Array items)
    {
        return items != null ? items.Length : 0;
    }

    static bool SameIndices(int[] first, int[] second)
    {
        if (object.ReferenceEquals(first, second))
            return true;
        if (LengthOf(first) != LengthOf(second))
            return false;
        for (int index = 0; index < LengthOf(first); ++index)
        {
            if (first[index] != second[index])
                return false;
        }
        return true;
    }
}
