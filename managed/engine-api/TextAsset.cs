namespace OrvexEngine
{
public class TextAsset : Object {}
}
