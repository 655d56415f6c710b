namespace OrvexEngine
{
// One input of Mesh.CombineMeshes: a sub-mesh of a mesh and the matrix its
// geometry goes through.
public struct CombineInstance
{
    public Mesh mesh;
    public int subMeshIndex;
    public Matrix4x4 transform;
}
}
