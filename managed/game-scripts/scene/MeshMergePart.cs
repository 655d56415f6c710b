using OrvexEngine;

// One piece of a merged mesh: which source mesh and sub-mesh supply the
// triangles, and the matrix from the source mesh's local space into the
// space of the merged mesh. Copied by value.
public struct MeshMergePart
{
    // The source; a part whose mesh is none (or destroyed) is skipped.
    public Mesh mesh;
    // The sub-mesh of mesh whose triangles (or strip) the part adds.
    public int subMeshIndex;
    // Source local space to merged space.
    public Matrix4x4 transform;
}
