using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A mesh scripts build and edit: whole channels are set and read as arrays
// (each read is a new array; each write copies the whole array).
public class Mesh : Object
{
    public Mesh() { Internal_Create(this); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_Create(Mesh mono);

    // Keeps the vertex layout (the set of channels).
    public void Clear() { Clear(true); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void Clear(bool keepVertexLayout);

    public extern Vector3[] vertices
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Vector3[] normals
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Vector4[] tangents
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Vector2[] uv
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Vector2[] uv2
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The second texture-coordinate set under the names the game's scripts use.
    public Vector2[] GetSecondUV() { return uv2; }
    public void SetSecondUV(Vector2[] coordinates) { uv2 = coordinates; }

    public Bounds bounds
    {
        get
        {
            Bounds value;
            INTERNAL_get_bounds(out value);
            return value;
        }
        set { INTERNAL_set_bounds(ref value); }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_bounds(out Bounds value);

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_bounds(ref Bounds value);

    public void RecalculateBounds() { INTERNAL_CALL_RecalculateBounds(this); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_RecalculateBounds(Mesh self);

    public void RecalculateNormals() { INTERNAL_CALL_RecalculateNormals(this); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_RecalculateNormals(Mesh self);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void Optimize();

    public extern Color[] colors
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Color32[] colors32
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // All sub-meshes as one triangle list; setting it leaves one sub-mesh.
    public extern int[] triangles
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern int[] GetTriangles(int submesh);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SetTriangles(int[] triangles, int submesh);

    // Like SetTriangles, but the collision data are not marked for rebuilding.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SetTrianglesDontRebuildCollisionTriangles(int[] indices, bool strip, int submesh);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern int[] GetTriangleStrip(int submesh);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SetTriangleStrip(int[] triangles, int submesh);

    public extern int vertexCount
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public extern int subMeshCount
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern BoneWeight[] boneWeights
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Matrix4x4[] bindposes
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public void CombineMeshes(CombineInstance[] combine) { CombineMeshes(combine, true, true); }

    public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
    {
        CombineMeshes(combine, mergeSubMeshes, true);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices);
}
}
