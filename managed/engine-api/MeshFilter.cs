using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The component that hands its mesh to the renderer of its game object.
public class MeshFilter : Component
{
    // The filter's own copy of its mesh, made on the first read.
    public extern Mesh mesh
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern Mesh sharedMesh
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
