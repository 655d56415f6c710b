namespace OrvexEngine
{
public class AssetBundle : Object {}
}
