using OrvexEngine;

// A blocking strip between two posts that switches on for onTime seconds and
// off for offTime seconds (plus a random extra up to offTimeRandom) by delayed
// calls, the beam effect restored and faded with it. A time of 0 or less
// keeps that state for good; the counter reaching zero or less turns the
// barrier off for good. The barrier's object is placed unrotated and
// unscaled: the collider's centre is the posts' midpoint as a world offset.
public class PulsingBarrier : MonoBehaviour
{
    const string TurnOnMethod = "TurnOn";
    const string TurnOffMethod = "TurnOff";

    public BoxCollider barrierCollider;
    public HitCounter counter;
    public ParticleFader effect;
    public Transform postA;
    public Transform postB;
    public float effectRate = 1.5f;
    public float onTime = 2.0f;
    public float offTime = 1.0f;
    public float offTimeRandom;

    void Awake()
    {
        if (!postA || !postB)
            return;
        Vector3 d = postA.Position - postB.Position;
        Debug.Write("Barrier posts apart by " + d);
        if (!barrierCollider)
            return;
        Vector3 own = transform.Position;
        barrierCollider.center = Vector3.Blend(postA.Position - own, postB.Position - own, 0.5f);
        barrierCollider.size = new Vector3(d.x + 1.0f, d.y, d.z + 1.0f);
    }

    void OnEnable()
    {
        if (counter)
            counter.AddValueChanged(OnCounterChanged);
        TurnOn();
    }

    void OnDisable()
    {
        if (counter)
            counter.RemoveValueChanged(OnCounterChanged);
    }

    public void TurnOn()
    {
        if (effect)
            effect.Restore(effectRate);
        Switch(true);
        if (onTime > 0.0f)
            Invoke(TurnOffMethod, onTime);
    }

    public void TurnOff()
    {
        if (effect)
            effect.FadeOut(effectRate);
        Switch(false);
        if (offTime > 0.0f)
            Invoke(TurnOnMethod, offTime + Random.Range(0.0f, offTimeRandom));
    }

    // At zero or less the barrier goes off and stays off.
    public void OnCounterChanged(int value)
    {
        if (value > 0)
            return;
        offTime = 0.0f;
        TurnOff();
    }

    // The collider on or off and every pending switch cancelled.
    void Switch(bool on)
    {
        if (barrierCollider)
            barrierCollider.enabled = on;
        CancelInvoke();
    }
}
