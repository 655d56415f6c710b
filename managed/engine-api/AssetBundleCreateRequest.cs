using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The handle of an asset bundle being made from memory.
public sealed class AssetBundleCreateRequest : AsyncOperation
{
    public extern AssetBundle assetBundle
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}
