namespace OrvexEngine
{
public struct CacheIndex {}
}
