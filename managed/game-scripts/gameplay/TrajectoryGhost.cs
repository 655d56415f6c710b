using OrvexEngine;

// Keeps a grey copy of the last aim: each time the aim line goes from shown
// to hidden (once per throw) its prediction is drawn into this object's
// line, white to grey.
public class TrajectoryGhost : MonoBehaviour
{
    static readonly Color GhostEnd = new Color(0.5f, 0.5f, 0.5f, 1.0f);

    public AimLine aimLine;
    // This object's line renderer (found when it wakes).
    public LineRenderer line;
    // The aim line was shown in an earlier frame.
    public bool wasShown;

    void Awake() { line = GetComponent<LineRenderer>(); }

    void Update()
    {
        if (!aimLine)
            return;
        Renderer aimRenderer = aimLine.renderer;
        if (aimRenderer && aimRenderer.enabled)
        {
            wasShown = true;
            return;
        }
        if (!wasShown)
            return;
        wasShown = false;
        if (!line)
            return;
        aimLine.DrawLine(line);
        line.SetColors(Color.White, GhostEnd);
    }
}
