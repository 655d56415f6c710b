using OrvexEngine;

// At each throw it jumps to source, taking its position and local scale,
// then its scale steps back to one at growRate.
public class LaunchPulse : MonoBehaviour
{
    static readonly Vector3 OutOfView = new Vector3(0.0f, 0.0f, -10000.0f);

    public Transform source;
    // Scale units per second towards (1, 1, 1), the vector's length.
    public float growRate = 2.0f;

    void Awake() { transform.Position = OutOfView; }

    void Start() { transform.parent = null; }

    void OnEnable() { Launcher.launched += OnLaunched; }

    void OnDisable() { Launcher.launched -= OnLaunched; }

    public void OnLaunched(GameObject body)
    {
        if (!source)
            return;
        transform.Position = source.Position;
        transform.LocalScale = source.LocalScale;
    }

    void Update()
    {
        transform.LocalScale = Vector3.StepTowards(transform.LocalScale, Vector3.One, Time.deltaTime * growRate);
    }
}
