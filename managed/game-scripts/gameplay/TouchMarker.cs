using OrvexEngine;

// A marker under the finger while the launcher is armed: it shows, plays
// its clip, follows the pointer on the plane z = 0 and offers itself as the
// view focus. Otherwise it stops and hides.
public class TouchMarker : MonoBehaviour
{
    const string MarkerClipName = "Marker";
    // World point far behind the camera: out of view.
    static readonly Vector3 OutOfView = new Vector3(0.0f, 0.0f, -10000.0f);

    public AnimationClip clip;
    // The priority of its view focus offer.
    public int focusPriority;

    void Awake() { transform.Position = OutOfView; }

    void Start()
    {
        transform.parent = null;
        Animation animation = this.animation;
        if (animation && clip)
            animation.AddClip(clip, MarkerClipName);
    }

    void Update()
    {
        Launcher launcher = GameState.launcher;
        Animation animation = this.animation;
        Renderer shown = renderer;
        if (launcher && launcher.armed)
        {
            if (shown)
                shown.enabled = true;
            if (animation && !animation.isPlaying)
                animation.Play(MarkerClipName);
            Camera mainCamera = Camera.main;
            if (mainCamera)
            {
                Vector3 pointer = Input.mousePosition;
                pointer.z = -mainCamera.transform.Position.z;
                Vector3 point = mainCamera.ScreenToWorldPoint(pointer);
                point.z = 0.0f;
                transform.Position = point;
            }
            ViewFocus.Offer(focusPriority, transform);
            return;
        }
        if (animation && animation.isPlaying)
        {
            animation.Stop();
            if (shown)
                shown.enabled = false;
        }
    }
}
