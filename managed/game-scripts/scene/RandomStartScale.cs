using OrvexEngine;

// Gives its object a random uniform local scale, minScale to maxScale, at
// start.
public class RandomStartScale : MonoBehaviour
{
    public float minScale = 1.0f;
    public float maxScale = 2.0f;

    void Start()
    {
        float scale = Random.Range(minScale, maxScale);
        transform.LocalScale = new Vector3(scale, scale, scale);
    }
}
