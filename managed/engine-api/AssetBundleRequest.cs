namespace OrvexEngine
{
public sealed class AssetBundleRequest : AsyncOperation {}
}
