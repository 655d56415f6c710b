using OrvexEngine;

// Leans its object from its rest position towards the view focus, by
// amplitude per axis along the direction to the focus, easing the smoothing
// part of the way each frame; without a focus it eases back to rest. With
// onlyWhenVisible it holds still while its renderer is not seen.
public class FocusOffset : MonoBehaviour
{
    public float smoothing = 0.1f;
    public Vector3 amplitude = new Vector3(0.2f, 0.2f, 0.0f);
    public bool onlyWhenVisible = true;
    public Vector3 restPosition;
    public Vector3 offset;

    void Start() { restPosition = transform.LocalPosition; }

    void Update()
    {
        if (onlyWhenVisible)
        {
            Renderer drawer = renderer;
            if (drawer && !drawer.isVisible)
                return;
        }
        Vector3 goal = restPosition;
        Transform focus = ViewFocus.target;
        if (focus)
        {
            Vector3 lean = (focus.Position - transform.Position - offset).Normalized;
            lean.ScaleInPlace(amplitude);
            offset = lean;
            goal = restPosition + offset;
        }
        transform.LocalPosition = Vector3.Blend(transform.LocalPosition, goal, smoothing);
    }
}
