using System.Collections;
using OrvexEngine;

// While enabled, runs the sequence beside it at every change of the current
// launch pad and then destroys the body the launcher threw last. Each change
// runs its own sequence, so two quick changes run it twice and destroy the
// then current body twice. Without a sequence a change does nothing.
public class EventCoroutineStarter : MonoBehaviour
{
    public SequenceBase sequence;

    void Awake() { sequence = GetComponent(typeof(SequenceBase)) as SequenceBase; }

    void OnEnable() { LaunchPad.padChanged += OnPadChanged; }

    void OnDisable() { LaunchPad.padChanged -= OnPadChanged; }

    void OnPadChanged(LaunchPad pad)
    {
        if (sequence)
            StartCoroutine(RunThenClearBody());
    }

    IEnumerator RunThenClearBody()
    {
        yield return SequenceBase.StartOn(this, sequence);
        Launcher launcher = GameState.launcher;
        if (launcher && launcher.currentBody != null)
            DestroyObject(launcher.currentBody);
    }
}
