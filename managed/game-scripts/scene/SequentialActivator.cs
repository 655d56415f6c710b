using System.Collections;
using OrvexEngine;

// Reveals its sequence one object a interval, from interval seconds after
// start, and stops once all are shown. The jointed objects show at start;
// two seconds later the hinge of the one at releaseIndex (0 to 2; a larger
// index releases none) is weakened so that its first load breaks it.
public class SequentialActivator : MonoBehaviour
{
    const string ActivateNextMethod = "ActivateNext";
    // Below this index an element of jointed is released.
    const int ReleaseLimit = 3;
    const float ReleaseDelay = 2.0f;
    // Break force and torque of the released hinge.
    const float WeakJoint = 0.001f;

    public GameObject[] sequence;
    public GameObject[] jointed;
    public float interval = 1.0f;
    public int releaseIndex;

    void Awake()
    {
        SetActive(sequence, false);
        SetActive(jointed, false);
    }

    void Start()
    {
        StartCoroutine(StartRoutine());
        InvokeRepeating(ActivateNextMethod, interval, interval);
    }

    // Shows the first hidden object of the sequence by its own flag (its
    // children keep theirs); with none left, ends the repeat.
    public void ActivateNext()
    {
        if (sequence != null)
        {
            foreach (GameObject item in sequence)
            {
                if (item && !item.active)
                {
                    item.active = true;
                    return;
                }
            }
        }
        CancelInvoke();
    }

    public IEnumerator StartRoutine()
    {
        SetActive(jointed, true);
        yield return new WaitForSeconds(ReleaseDelay);
        if (releaseIndex < ReleaseLimit && jointed != null && releaseIndex >= 0 && releaseIndex < jointed.Length &&
            jointed[releaseIndex])
        {
            HingeJoint hinge = jointed[releaseIndex].hingeJoint;
            if (hinge)
            {
                hinge.breakForce = WeakJoint;
                hinge.breakTorque = WeakJoint;
            }
        }
    }

    static void SetActive(GameObject[] objects, bool state)
    {
        if (objects == null)
            return;
        foreach (GameObject item in objects)
        {
            if (item)
                item.SetActiveRecursively(state);
        }
    }
}
