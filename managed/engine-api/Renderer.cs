using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A component that draws its game object with one material per slot.
public class Renderer : Component
{
    public extern bool enabled
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    public extern bool isVisible
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // The renderer's own copy of its first material, made on first use.
    public extern Material material
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    // The first material as it is, shared with every other user.
    public extern Material sharedMaterial
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    // The renderer's own copies of every slot's material.
    public extern Material[] materials
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }

    public extern Material[] sharedMaterials
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
