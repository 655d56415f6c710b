using System;
using OrvexEngine;

// A panel stretched to any size from the quad of a shape entry: a 4 × 4 grid
// of vertices (index 4 × row + column) whose outer rows and columns keep the
// borders' size while the middle cell stretches with the size. Rows run along
// the entry's second edge (corner 2 − corner 0), columns along its first edge
// (corner 1 − corner 0).
//
// Borders are in the units of the entry's quad: lengths along the edge
// vectors for positions, fractions of the texture edge for texture
// coordinates. Borders of 0 give a plain stretched quad (coinciding vertex
// pairs); borders wider than the size fold the middle cells over.
public class NineSliceMesh : ShapeMesh
{
    const int GridSide = 4;
    const int GridVertexCount = GridSide * GridSide;

    // Two clockwise triangles per cell of the grid, as the entries' own quads
    // are wound (facing the camera): for the cell whose lower-left vertex is
    // v, (v, v + 4, v + 1) and (v + 4, v + 5, v + 1).
    static readonly int[] GridTriangles = {
        0,  4,  1,  4,  5,  1,  1,  5,  2,  5,  6,  2,  2,  6,  3,  6,  7,  3,
        4,  8,  5,  8,  9,  5,  5,  9,  6,  9,  10, 6,  6,  10, 7,  10, 11, 7,
        8,  12, 9,  12, 13, 9,  9,  13, 10, 13, 14, 10, 10, 14, 11, 14, 15, 11,
    };

    // The mesh the sibling mesh filter shows, made by Build and destroyed
    // with the component.
    [NonSerialized] public Mesh mesh;
    // The grid, made by Build: texture coordinates, positions and colours by
    // vertex, and the triangles.
    [NonSerialized] public Vector2[] uvs;
    [NonSerialized] public Vector3[] vertices;
    [NonSerialized] public Color[] colors;
    [NonSerialized] public int[] triangles;
    // Measured back from the far end of the second edge.
    public float topBorder = 0.2f;
    // Measured from the origin along the second edge.
    public float bottomBorder = 0.2f;
    // Measured from the origin along the first edge.
    public float leftBorder = 0.2f;
    // Measured back from the far end of the first edge.
    public float rightBorder = 0.2f;

    protected virtual void Awake() { BuildFromSet(); }

    protected virtual void OnDestroy()
    {
        if (mesh)
            Destroy(mesh);
    }

    public override void Build()
    {
        uvs = new Vector2[GridVertexCount];
        vertices = new Vector3[GridVertexCount];
        colors = new Color[GridVertexCount];
        triangles = (int[])GridTriangles.Clone();
        ComputeGrid(vertices, uvs);
        FillColors(colors);
        Mesh made = new Mesh();
        made.vertices = vertices;
        made.colors = colors;
        made.uv = uvs;
        made.triangles = triangles;
        mesh = made;
        MeshFilter filter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        if (filter)
        {
            filter.mesh = made;
            mesh = filter.sharedMesh;
        }
        UpdateMaterial();
    }

    public override int VertexCount() { return GridVertexCount; }

    // The grid has 16 vertices whatever the entry: a new entry only moves
    // them.
    public override void RebuildForFrame() { UpdateGeometry(); }

    // The grid for the current entry and size: positions, texture
    // coordinates and the mesh's bounds. Nothing before Build.
    public override void UpdateGeometry()
    {
        if (vertices == null || uvs == null)
            return;
        ComputeGrid(vertices, uvs);
        if (mesh)
        {
            mesh.vertices = vertices;
            mesh.uv = uvs;
            mesh.RecalculateBounds();
        }
    }

    public override void UpdateColors()
    {
        if (colors == null)
            return;
        FillColors(colors);
        if (mesh)
            mesh.colors = colors;
    }

    public override void UpdateMaterial() { ApplyEntryMaterial(); }

    // The 16 grid positions and texture coordinates of the current entry at
    // the current size. An entry without exactly four corners (or no entry)
    // gives 16 positions at the origin (a collapsed panel) and leaves the
    // texture coordinates as they are.
    public void ComputeGrid(Vector3[] gridVertices, Vector2[] gridUvs)
    {
        ShapeEntry entry = CurrentEntry;
        if (entry == null || LengthOf(entry.vertices) != 4 || LengthOf(entry.uvs) < 3)
        {
            for (int index = 0; index < gridVertices.Length; ++index)
                gridVertices[index] = Vector3.Zero;
            return;
        }
        Vector3[] corners = entry.vertices;
        Vector2[] cornerUvs = entry.uvs;
        Vector3 edgeX = corners[1] - corners[0];
        Vector3 edgeY = corners[2] - corners[0];
        Vector2 uvEdgeX = cornerUvs[1] - cornerUvs[0];
        Vector2 uvEdgeY = cornerUvs[2] - cornerUvs[0];
        Vector3 origin = corners[0];
        origin.ScaleInPlace(size);

        for (int row = 0; row < GridSide; ++row)
        {
            Vector3 start = origin;
            Vector2 uvStart = cornerUvs[0];
            switch (row)
            {
            case 1:
                start = origin + edgeY * bottomBorder;
                uvStart = cornerUvs[0] + uvEdgeY * bottomBorder;
                break;
            case 2:
                start = origin + edgeY * (size.y - topBorder);
                uvStart = cornerUvs[0] + uvEdgeY * (1.0f - topBorder);
                break;
            case 3:
                start = origin + edgeY * size.y;
                uvStart = cornerUvs[0] + uvEdgeY;
                break;
            }
            int first = GridSide * row;
            gridVertices[first] = start;
            gridVertices[first + 1] = start + edgeX * leftBorder;
            gridVertices[first + 2] = start + edgeX * (size.x - rightBorder);
            gridVertices[first + 3] = start + edgeX * size.x;
            gridUvs[first] = uvStart;
            gridUvs[first + 1] = uvStart + uvEdgeX * leftBorder;
            gridUvs[first + 2] = uvStart + uvEdgeX * (1.0f - rightBorder);
            gridUvs[first + 3] = uvStart + uvEdgeX;
        }
    }

    // Every element gets the vertex colour of the tint (premultiplied when
    // the set asks).
    public void FillColors(Color[] target)
    {
        Color color = VertexTint();
        for (int index = 0; index < target.Length; ++index)
            target[index] = color;
    }
}
