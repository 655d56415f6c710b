using System;
using OrvexEngine;

// A sprite copied from a shape entry's own geometry: its vertices scaled by
// the size, its texture coordinates and triangles, normals towards the camera
// (−z) and the tint as vertex colour. The base of the animated sprites, which
// switch entries frame by frame (SetShapeSet, SetEntry).
//
// The mesh is made when the component wakes and given to the sibling mesh
// filter; a subclass that wakes or is destroyed with work of its own calls
// these Awake and OnDestroy.
public class AtlasShapeMesh : ShapeMesh
{
    // The mesh the sibling mesh filter shows, made at Awake and destroyed
    // with the component.
    [NonSerialized] public Mesh mesh;
    // The scaled positions, normals and colours by vertex, always of the
    // shown entry's vertex count.
    [NonSerialized] public Vector3[] vertices;
    [NonSerialized] public Vector3[] normals;
    [NonSerialized] public Color[] colors;

    protected virtual void Awake()
    {
        mesh = new Mesh();
        MeshFilter filter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        if (filter)
            filter.mesh = mesh;
        BuildFromSet();
    }

    protected virtual void OnDestroy()
    {
        if (mesh)
            Destroy(mesh);
    }

    // The mesh for the current entry from nothing (the mesh keeps its vertex
    // layout), then the entry's material and collider.
    public override void Build()
    {
        ShapeEntry entry = CurrentEntry;
        if (entry == null)
            return;
        int count = EntryVertexCount();
        vertices = new Vector3[count];
        normals = new Vector3[count];
        colors = new Color[count];
        CopyScaledVertices(vertices);
        FillNormals(normals);
        FillTintColors(colors);
        if (mesh)
        {
            mesh.Clear();
            mesh.vertices = vertices;
            mesh.normals = normals;
            mesh.colors = colors;
            mesh.uv = entry.uvs;
            mesh.triangles = entry.triangles;
        }
        UpdateMaterial();
        SetupCollider();
    }

    public override int VertexCount() { return LengthOf(vertices); }

    // The mesh for a new entry whose vertex count may differ. The mesh
    // refuses triangles that index past its vertices and a vertex array
    // shorter than its triangles need, so a shrinking mesh takes the new
    // triangles first and a growing one last.
    public override void RebuildForFrame()
    {
        ShapeEntry entry = CurrentEntry;
        if (entry == null || !mesh)
            return;
        int count = EntryVertexCount();
        if (mesh.vertexCount > count)
        {
            mesh.triangles = entry.triangles;
            RefillVerticesAndColors(count, entry);
        }
        else
        {
            RefillVerticesAndColors(count, entry);
            mesh.triangles = entry.triangles;
        }
        mesh.bounds = GetBounds();
        if (LengthOf(normals) != count)
            normals = new Vector3[count];
        FillNormals(normals);
        mesh.normals = normals;
    }

    // Positions and texture coordinates of the current entry at the current
    // size, and the entry's box as the mesh's bounds. Nothing before Build.
    public override void UpdateGeometry()
    {
        ShapeEntry entry = CurrentEntry;
        if (vertices == null || vertices.Length == 0 || entry == null)
            return;
        CopyScaledVertices(vertices);
        if (!mesh)
            return;
        mesh.vertices = vertices;
        mesh.uv = entry.uvs;
        mesh.bounds = GetBounds();
    }

    public override void UpdateColors()
    {
        if (colors == null)
            return;
        FillTintColors(colors);
        if (mesh)
            mesh.colors = colors;
    }

    public override void UpdateMaterial() { ApplyEntryMaterial(); }

    // Every element faces the camera: (0, 0, −1).
    public void FillNormals(Vector3[] target)
    {
        for (int index = 0; index < target.Length; ++index)
            target[index] = Vector3.NegAxisZ;
    }

    // Position and colour arrays of count elements for the entry (those
    // shown before when they have that many: the mesh keeps copies), set on
    // the mesh with the entry's texture coordinates.
    void RefillVerticesAndColors(int count, ShapeEntry entry)
    {
        if (LengthOf(vertices) != count)
            vertices = new Vector3[count];
        if (LengthOf(colors) != count)
            colors = new Color[count];
        CopyScaledVertices(vertices);
        FillTintColors(colors);
        mesh.vertices = vertices;
        mesh.colors = colors;
        mesh.uv = entry.uvs;
    }
}
