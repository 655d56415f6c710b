using System.Collections;
using OrvexEngine;

// A component offering one scripted effect, Run, as a coroutine. The base
// has none; a starter runs it on itself (StartOn), while what the sequence
// starts inside runs on the sequence.
public class SequenceBase : MonoBehaviour
{
    // The effect's coroutine; none here.
    public virtual IEnumerator Run() { return null; }

    // Starts the sequence's Run as a coroutine of starter; nothing when the
    // sequence is missing or offers no coroutine.
    public static Coroutine StartOn(MonoBehaviour starter, SequenceBase sequence)
    {
        if (!sequence)
            return null;
        IEnumerator routine = sequence.Run();
        return routine != null ? starter.StartCoroutine(routine) : null;
    }
}
