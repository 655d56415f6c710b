namespace OrvexEngine
{
// The windows of one view. Windows are not shown yet, so no table is made.
public sealed class WindowTable {}
}
