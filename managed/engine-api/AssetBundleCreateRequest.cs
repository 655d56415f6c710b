namespace OrvexEngine
{
public sealed class AssetBundleCreateRequest : AsyncOperation {}
}
