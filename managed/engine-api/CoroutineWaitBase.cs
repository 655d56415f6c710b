namespace OrvexEngine
{
// What a coroutine may yield to wait.
public class CoroutineWaitBase {}
}
