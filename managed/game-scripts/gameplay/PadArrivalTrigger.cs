using OrvexEngine;

// On a child of a launch pad: a tagged object that touches it, or that its
// capture zone locks, arrives at the pad (LaunchPad.Arrive). Other objects
// pass without effect.
public class PadArrivalTrigger : MonoBehaviour
{
    // The pad on the parent object (found when it wakes).
    public LaunchPad pad;
    // The capture zone on its own object (found when it wakes); optional.
    public CaptureZone captureZone;
    // The tags that arrive, tested in order.
    public string[] tags = new string[] { GameTexts.BodyTag };

    void Awake()
    {
        Transform parent = transform.parent;
        pad = parent ? parent.GetComponent<LaunchPad>() : null;
        captureZone = GetComponent<CaptureZone>();
    }

    void Start()
    {
        if (captureZone)
            captureZone.captured += OnArrival;
    }

    void OnCollisionEnter(Collision collision)
    {
        if (collision != null)
            OnArrival(collision.gameObject);
    }

    public bool HasTag(GameObject candidate) { return BodyTags.HasAny(candidate, tags); }

    // Nothing without the parent pad.
    public void OnArrival(GameObject candidate)
    {
        if (HasTag(candidate) && pad)
            pad.Arrive(candidate);
    }
}
