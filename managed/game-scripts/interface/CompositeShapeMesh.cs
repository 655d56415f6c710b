using System;
using OrvexEngine;

// Several entries of one shape set placed (ShapePlacement: scaled per axis,
// rotated, moved, coloured) and merged into one render mesh, drawn with the
// set's first material, and, from the entries' collision data, into one
// collision mesh for the object's mesh collider: a level piece that draws
// with one mesh and collides as one body.
//
// Collision data of an entry: a box (kind 2: centre and half extent) becomes
// the four sides of the box around the z axis, the faces a body moving in the
// x-y plane can hit; a mesh (kind 3) its own triangles. A placement whose
// scale mirrors (a negative product of its components, or one that is not a
// number) takes the triangles wound the other way, so that every collision
// face still faces out.
//
// The meshes are made at Awake, after the scene set the fields and before
// the first frame draws; Rebuild makes them again after the placements
// changed. A placement whose entry is outside the set, or whose box entry
// lacks its centre or extent, is left out of both meshes with an error line.
public class CompositeShapeMesh : MonoBehaviour
{
    // The box's corners, in this order: x, y and z low or high as the bits
    // 2, 4 and 1 of the index say (corner 0 all low, corner 7 all high).
    const int BoxCornerCount = 8;

    // Two triangles on each of the four sides around the z axis (x low, x
    // high, y low, y high), wound to face out of the box: clockwise as seen
    // from outside, as the entries' own triangles face the camera.
    static readonly int[] BoxTriangles = {
        0, 1, 4, 1, 5, 4, // x low
        2, 6, 3, 3, 6, 7, // x high
        0, 2, 1, 1, 2, 3, // y low
        4, 5, 6, 5, 7, 6, // y high
    };

    // The same triangles wound the other way, for a mirroring placement,
    // whose corners trade sides.
    static readonly int[] MirroredBoxTriangles = {
        0, 4, 1, 1, 4, 5, // x low
        2, 3, 6, 3, 7, 6, // x high
        0, 1, 2, 1, 3, 2, // y low
        4, 6, 5, 5, 6, 7, // y high
    };

    public ShapePlacement[] placements;
    // Where the entries and the material come from.
    public ShapeSet shapeSet;
    // The render mesh the sibling mesh filter shows, made at Awake and
    // destroyed with the component.
    [NonSerialized] public Mesh mesh;
    // The mesh given to the object's mesh collider; none while no placement
    // has collision data. Made again by every rebuild.
    [NonSerialized] public Mesh collisionMesh;

    void Awake()
    {
        mesh = new Mesh();
        MeshFilter filter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        if (filter)
            filter.mesh = mesh;
        Rebuild();
    }

    void OnDestroy()
    {
        if (mesh)
            Destroy(mesh);
        DestroyCollisionMesh();
    }

    // Makes the render mesh from the placements, gives the renderer the
    // set's first material, then makes the collision mesh
    // (RebuildCollision). Without a set or placements the render mesh is
    // left empty and the collision mesh destroyed.
    public void Rebuild()
    {
        if (mesh)
            mesh.Clear();
        DestroyCollisionMesh();
        if (!shapeSet || placements == null || placements.Length == 0)
            return;

        int vertexCount = 0;
        int indexCount = 0;
        for (int index = 0; index < placements.Length; ++index)
        {
            ShapeEntry entry = UsableEntry(index, true);
            if (entry == null)
                continue;
            vertexCount += LengthOf(entry.vertices);
            indexCount += LengthOf(entry.triangles);
        }

        Vector3[] vertices = new Vector3[vertexCount];
        Color[] colors = new Color[vertexCount];
        Vector2[] uvs = new Vector2[vertexCount];
        int[] triangles = new int[indexCount];
        int vertexBase = 0;
        int indexBase = 0;
        for (int index = 0; index < placements.Length; ++index)
        {
            ShapeEntry entry = UsableEntry(index, false);
            if (entry == null)
                continue;
            ShapePlacement placement = placements[index];
            int entryIndices = LengthOf(entry.triangles);
            for (int corner = 0; corner < entryIndices; ++corner)
                triangles[indexBase + corner] = entry.triangles[corner] + vertexBase;
            int entryVertices = LengthOf(entry.vertices);
            for (int vertex = 0; vertex < entryVertices; ++vertex)
            {
                vertices[vertexBase + vertex] = Placed(placement, entry.vertices[vertex]);
                // An entry short of texture coordinates samples the texture's
                // corner.
                uvs[vertexBase + vertex] = vertex < LengthOf(entry.uvs) ? entry.uvs[vertex] : Vector2.Zero;
                colors[vertexBase + vertex] = placement.color;
            }
            indexBase += entryIndices;
            vertexBase += entryVertices;
        }

        if (mesh)
        {
            mesh.vertices = vertices;
            mesh.uv = uvs;
            mesh.colors = colors;
            mesh.triangles = triangles;
            mesh.RecalculateBounds();
        }
        Renderer shown = renderer;
        Material[] materials = shapeSet.materials;
        if (shown && materials != null && materials.Length > 0 && shown.sharedMaterial != materials[0])
            shown.material = materials[0];
        RebuildCollision(false);
    }

    // Makes the collision mesh from the placements' collision data and gives
    // it to the object's mesh collider, which is added when the object has
    // none. Nothing when another collider is the object's primary one; the
    // collision mesh is destroyed when no placement has collision data.
    public void RebuildCollision() { RebuildCollision(true); }

    // report: whether placements left out are logged (Rebuild logged them).
    void RebuildCollision(bool report)
    {
        MeshCollider meshCollider = GetComponent(typeof(MeshCollider)) as MeshCollider;
        if (meshCollider && collider != meshCollider)
            return;

        int vertexCount = 0;
        int indexCount = 0;
        int count = shapeSet && placements != null ? placements.Length : 0;
        for (int index = 0; index < count; ++index)
        {
            ShapeEntry entry = UsableEntry(index, report);
            if (entry == null)
                continue;
            if (entry.collisionKind == ShapeEntry.BoxCollision)
            {
                vertexCount += BoxCornerCount;
                indexCount += BoxTriangles.Length;
            }
            else if (entry.collisionKind == ShapeEntry.MeshCollision)
            {
                vertexCount += LengthOf(entry.collisionVertices);
                indexCount += LengthOf(entry.collisionTriangles);
            }
        }
        if (indexCount == 0)
        {
            DestroyCollisionMesh();
            return;
        }

        if (!meshCollider)
            meshCollider = gameObject.AddComponentOfType<MeshCollider>();
        if (!collisionMesh)
            collisionMesh = new Mesh();
        collisionMesh.Clear();

        Vector3[] vertices = new Vector3[vertexCount];
        int[] indices = new int[indexCount];
        int vertexBase = 0;
        int indexBase = 0;
        for (int index = 0; index < count; ++index)
        {
            ShapeEntry entry = UsableEntry(index, false);
            if (entry == null)
                continue;
            ShapePlacement placement = placements[index];
            Vector3 scale = placement.scale;
            // Not (≥ 0) holds for a negative product and for one that is not
            // a number.
            bool mirrored = !(scale.x * scale.y * scale.z >= 0.0f);
            if (entry.collisionKind == ShapeEntry.BoxCollision)
            {
                Vector3 centre = Scaled(placement, entry.collisionVertices[0]);
                Vector3 extent = Scaled(placement, entry.collisionVertices[1]);
                Vector3 low = centre - extent;
                Vector3 high = centre + extent;
                for (int corner = 0; corner < BoxCornerCount; ++corner)
                {
                    Vector3 point = new Vector3((corner & 2) != 0 ? high.x : low.x, (corner & 4) != 0 ? high.y : low.y,
                                                (corner & 1) != 0 ? high.z : low.z);
                    vertices[vertexBase + corner] = Moved(placement, point);
                }
                int[] table = mirrored ? MirroredBoxTriangles : BoxTriangles;
                for (int corner = 0; corner < table.Length; ++corner)
                    indices[indexBase + corner] = vertexBase + table[corner];
                indexBase += table.Length;
                vertexBase += BoxCornerCount;
            }
            else if (entry.collisionKind == ShapeEntry.MeshCollision)
            {
                int entryVertices = LengthOf(entry.collisionVertices);
                for (int vertex = 0; vertex < entryVertices; ++vertex)
                    vertices[vertexBase + vertex] = Placed(placement, entry.collisionVertices[vertex]);
                int[] list = mirrored ? entry.mirroredCollisionTriangles : entry.collisionTriangles;
                int entryIndices = LengthOf(entry.collisionTriangles);
                // A mirrored list shorter than the triangles leaves the rest
                // on the entry's first vertex: no triangle of its own.
                for (int corner = 0; corner < entryIndices; ++corner)
                    indices[indexBase + corner] = vertexBase + (corner < LengthOf(list) ? list[corner] : 0);
                indexBase += entryIndices;
                vertexBase += entryVertices;
            }
        }

        collisionMesh.vertices = vertices;
        collisionMesh.triangles = indices;
        if (meshCollider)
            meshCollider.sharedMesh = collisionMesh;
    }

    // The entry of placement index when both meshes can use it; none, with
    // an error line when report is set, for a missing placement, an entry
    // index outside the set, a missing entry or a box entry without its
    // centre and extent.
    ShapeEntry UsableEntry(int index, bool report)
    {
        ShapePlacement placement = placements[index];
        string fault = null;
        ShapeEntry entry = null;
        if (placement == null)
        {
            fault = "is missing";
        }
        else if (placement.entryIndex < 0 || placement.entryIndex >= shapeSet.EntryCount)
        {
            fault = "shows entry " + placement.entryIndex + ", outside the " + shapeSet.EntryCount +
                    " entries of its shape set";
        }
        else
        {
            entry = shapeSet.entries[placement.entryIndex];
            if (entry == null)
                fault = "shows entry " + placement.entryIndex + ", which is missing";
            else if (entry.collisionKind == ShapeEntry.BoxCollision && LengthOf(entry.collisionVertices) < 2)
                fault = "shows the box entry \"" + entry.name + "\" with " + LengthOf(entry.collisionVertices) +
                        " collision vertices where a box needs two (its centre and half extent)";
        }
        if (fault == null)
            return entry;
        if (report)
            Debug.WriteError("The composite shape mesh of \"" + gameObject.name + "\" leaves out placement " + index +
                             (placement != null ? " (\"" + placement.name + "\")" : "") + ": it " + fault + ".");
        return null;
    }

    void DestroyCollisionMesh()
    {
        if (collisionMesh)
            Destroy(collisionMesh);
        collisionMesh = null;
    }

    // The point scaled per axis by the placement's scale.
    static Vector3 Scaled(ShapePlacement placement, Vector3 point)
    {
        Vector3 scaled = point;
        scaled.ScaleInPlace(placement.scale);
        return scaled;
    }

    // The point turned by the placement's rotation, then moved by its
    // position.
    static Vector3 Moved(ShapePlacement placement, Vector3 point)
    {
        return placement.rotation * point + placement.position;
    }

    // The point of the entry where the placement puts it: scaled, turned,
    // moved.
    static Vector3 Placed(ShapePlacement placement, Vector3 point)
    {
        return Moved(placement, Scaled(placement, point));
    }

    static int LengthOf(Array items)
    {
        return items != null ? items.Length : 0;
    }
}
