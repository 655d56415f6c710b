namespace OrvexEngine
{
// What a coroutine may yield to wait.
public sealed class WaitForSeconds : CoroutineWaitBase
{
    internal float m_Seconds;
    public WaitForSeconds(float seconds) { m_Seconds = seconds; }
}
}
