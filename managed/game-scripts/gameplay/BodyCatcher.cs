using OrvexEngine;

// Catches a thrown body (by collision or through its capture zone) and,
// after relaunchDelay, replaces the launcher's body with a fresh one of the
// selected type thrown from spawnPoint. A caught or replaced body ends
// without counting as lost (SuppressEventMessage).
public class BodyCatcher : MonoBehaviour
{
    const string RelaunchMethod = "Relaunch";
    const int RequireReceiver = 0;
    const int DontRequireReceiver = 1;

    // Where the replacement body appears.
    public GameObject spawnPoint;
    // Played at the spawn point as the replacement appears.
    public AudioClip spawnSound;
    // The capture zone on its own object (found when it wakes); optional.
    public CaptureZone captureZone;
    // The selected body type's object at the last throw.
    public GameObject bodyPrefab;
    // The tags that are caught.
    public string[] tags = new string[] { GameTexts.BodyTag };
    // World units per second: the replacement's starting velocity.
    public Vector3 relaunchVelocity;
    // Seconds from a catch to its replacement.
    public float relaunchDelay = 0.5f;

    void Awake() { captureZone = GetComponent<CaptureZone>(); }

    void Start()
    {
        if (captureZone)
            captureZone.captured += OnCaught;
        Launcher.launched += OnBodyLaunched;
    }

    // A catcher of a level that is gone must not hear later throws.
    void OnDestroy() { Launcher.launched -= OnBodyLaunched; }

    void OnCollisionEnter(Collision collision)
    {
        if (collision != null)
            OnCaught(collision.gameObject);
    }

    public bool HasTag(GameObject candidate) { return BodyTags.HasAny(candidate, tags); }

    // A tagged object is told it was caught (a receiver is required), and a
    // replacement follows after relaunchDelay; each catch schedules one.
    public void OnCaught(GameObject candidate)
    {
        if (!HasTag(candidate))
            return;
        candidate.BroadcastMessage(GameTexts.SuppressEventMessage, gameObject, RequireReceiver);
        Invoke(RelaunchMethod, relaunchDelay);
    }

    public void OnBodyLaunched(GameObject body)
    {
        Launcher launcher = GameState.launcher;
        Component bodyType = launcher ? launcher.CurrentBodyType() : null;
        bodyPrefab = bodyType ? bodyType.gameObject : null;
    }

    // The launcher's body goes (without counting as lost), and a copy of
    // bodyPrefab at the spawn point, unrotated, flies at relaunchVelocity
    // with the spawn sound and becomes the launcher's body. Missing
    // references skip their own steps: without a spawn point there is no
    // replacement and no sound.
    public void Relaunch()
    {
        Launcher launcher = GameState.launcher;
        if (launcher)
        {
            GameObject old = launcher.currentBody;
            if (old)
            {
                old.BroadcastMessage(GameTexts.SuppressEventMessage, DontRequireReceiver);
                Destroy(old);
            }
        }
        GameObject body = null;
        if (spawnPoint)
        {
            Vector3 point = spawnPoint.transform.Position;
            if (bodyPrefab)
                body = CloneObjectAt(bodyPrefab, point, Quaternion.Identity) as GameObject;
            if (body)
            {
                Rigidbody rigidbody = body.rigidbody;
                if (rigidbody)
                    rigidbody.velocity = relaunchVelocity;
            }
            if (spawnSound)
                AudioSource.PlayAtPoint(spawnSound, point, GameState.soundVolume);
        }
        if (launcher)
            launcher.currentBody = body;
    }
}
