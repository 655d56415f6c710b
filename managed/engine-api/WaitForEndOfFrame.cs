namespace OrvexEngine
{
// What a coroutine may yield to wait.
public sealed class WaitForEndOfFrame : CoroutineWaitBase { public WaitForEndOfFrame() {} }
}
