using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A collider shaped by a mesh, as its triangles or as their convex hull.
public class MeshCollider : Collider
{
    public extern bool convex
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // Null leaves the collider without a mesh.
    public extern Mesh sharedMesh
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }
}
}
