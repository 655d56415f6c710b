using OrvexEngine;

// Keeps its object trembling about its rest position: every interval seconds
// (the first at once) a new offset is picked on the unit sphere scaled by
// amplitude per axis, and each frame the object closes the smoothing part of
// its distance to rest + offset (frame-rate dependent).
public class PositionJitter : MonoBehaviour
{
    // The scheduled pick's name (a delayed call by name).
    const string PickOffsetMethod = "PickOffset";

    public float smoothing = 0.1f;
    public float interval = 0.5f;
    public Vector3 amplitude = new Vector3(0.2f, 0.2f, 0.0f);
    public Vector3 restPosition;
    public Vector3 offset;

    void Start()
    {
        restPosition = transform.LocalPosition;
        InvokeRepeating(PickOffsetMethod, 0.0f, interval);
    }

    public void PickOffset()
    {
        Vector3 picked = Random.onUnitSphere;
        picked.ScaleInPlace(amplitude);
        offset = picked;
    }

    void Update() { transform.LocalPosition = Vector3.Blend(transform.LocalPosition, restPosition + offset, smoothing); }
}
