using OrvexEngine;

// Logs a fixed line with this component as its context when it gets its
// message (LogDebugMessage, reached by name).
public class DebugMessage : MonoBehaviour
{
    public void LogDebugMessage() { Debug.Write("Debug message reached.", this); }
}
