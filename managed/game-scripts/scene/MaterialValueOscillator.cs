using OrvexEngine;

// Moves its renderer's effect value up and down between two bounds: it
// starts at lowerBound rising, turns once it is past a bound, and takes a new
// random speed (minSpeed to maxSpeed units a second) at each turn.
public class MaterialValueOscillator : MonoBehaviour
{
    public float upperBound = 2.0f;
    public float lowerBound = 1.0f;
    public float minSpeed = 1.0f;
    public float maxSpeed = 1.0f;
    // Units a second.
    public float speed;
    public float value;
    public bool rising = true;

    void Start()
    {
        value = lowerBound;
        PickSpeed();
    }

    void Update()
    {
        if (upperBound < value)
        {
            rising = false;
            PickSpeed();
        }
        if (value < lowerBound)
        {
            rising = true;
            PickSpeed();
        }
        double step = (double)Time.deltaTime * speed;
        value = (float)(rising ? value + step : value - step);
        MaterialEffects.WriteValue(renderer, value);
    }

    public void PickSpeed() { speed = Random.Range(minSpeed, maxSpeed); }
}
