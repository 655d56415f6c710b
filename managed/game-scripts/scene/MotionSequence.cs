using System.Collections;
using OrvexEngine;

// Pops its shape mesh into view: Run starts the named clip of an animated
// mesh, then a slide along the local depth axis (from home + startDepth,
// moveDepth further, after moveDelay, with the sound once) and a growth of
// the mesh's size from startSize to endSize (after scaleDelay), and ends when
// both have. The slide and the growth run on this component, so stopping the
// component that runs Run stops only its wait. Each run starts from the same
// home position; two runs at once both write position and size each frame
// until they end.
public class MotionSequence : SequenceBase
{
    public AnimatedShapeMesh animatedMesh;
    public ShapeMesh shapeMesh;
    public string clipName;
    public AudioClip sound;
    public float scaleDelay = 0.2f;
    public float scaleSpeed = 5.0f;
    public Vector3 startSize = Vector3.Zero;
    public Vector3 endSize = Vector3.One;
    public float moveDelay = 0.1f;
    public float startDepth;
    public float moveDepth = 15.0f;
    public float moveSpeed = 30.0f;
    public Vector3 homePosition;

    // The mesh and the home position are taken here as well as at start: a
    // starter enabled with the scene runs the sequence before its start.
    void Awake()
    {
        shapeMesh = GetComponent(typeof(ShapeMesh)) as ShapeMesh;
        TakeHome();
    }

    void Start() { TakeHome(); }

    void TakeHome()
    {
        animatedMesh = shapeMesh as AnimatedShapeMesh;
        homePosition = transform.LocalPosition;
    }

    public override IEnumerator Run()
    {
        if (!shapeMesh)
            yield break;
        if (animatedMesh && clipName != null)
            animatedMesh.Play(clipName);
        Coroutine[] routines = new Coroutine[2];
        routines[0] = StartCoroutine(MoveRoutine());
        routines[1] = StartCoroutine(ScaleRoutine());
        yield return routines[0];
        yield return routines[1];
    }

    public IEnumerator MoveRoutine()
    {
        transform.LocalPosition = homePosition + new Vector3(0.0f, 0.0f, startDepth);
        yield return new WaitForSeconds(moveDelay);
        AudioSource source = audio;
        if (source && sound)
            source.PlayOneShot(sound, GameState.SoundVolume);
        Vector3 from = transform.LocalPosition;
        Vector3 to = from + new Vector3(0.0f, 0.0f, moveDepth);
        float t = 0.0f;
        while (t < 1.0f)
        {
            t += Time.deltaTime * moveSpeed;
            transform.LocalPosition = Vector3.Blend(from, to, t);
            yield return null;
        }
    }

    public IEnumerator ScaleRoutine()
    {
        SetSize(startSize);
        yield return new WaitForSeconds(scaleDelay);
        float t = 0.0f;
        while (t < 1.0f)
        {
            t += Time.deltaTime * scaleSpeed;
            SetSize(Vector3.Blend(startSize, endSize, t));
            yield return null;
        }
    }

    void SetSize(Vector3 size)
    {
        if (shapeMesh)
            shapeMesh.Size = size;
    }
}
