namespace OrvexEngine
{
public class Transform : Component {}
}
