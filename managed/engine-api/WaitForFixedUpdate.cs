namespace OrvexEngine
{
// What a coroutine may yield to wait.
public sealed class WaitForFixedUpdate : CoroutineWaitBase { public WaitForFixedUpdate() {} }
}
