using OrvexEngine;

// Draws line from one object to another: its two points follow the objects'
// positions every frame, after they moved.
public class TwoPointLine : MonoBehaviour
{
    public GameObject from;
    public GameObject to;
    public LineRenderer line;

    void LateUpdate()
    {
        if (!line || !from || !to)
            return;
        line.SetPosition(0, from.transform.Position);
        line.SetPosition(1, to.transform.Position);
    }
}
