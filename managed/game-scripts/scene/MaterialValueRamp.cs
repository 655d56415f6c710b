using OrvexEngine;

// Drives its renderer's effect value down from startValue, by
// rate × startValue a second, without end: the value is written to the
// renderer's own material every frame.
public class MaterialValueRamp : MonoBehaviour
{
    public float startValue = 2.0f;
    // Speed factor: the value falls by rate × startValue a second.
    public float rate = 3.0f;
    // The decrease so far.
    public float elapsedAmount;
    // The value written last.
    public float value;

    void Update()
    {
        elapsedAmount = (float)(elapsedAmount + (double)Time.deltaTime * rate * startValue);
        value = (float)((double)startValue - elapsedAmount);
        MaterialEffects.WriteValue(renderer, value);
    }
}
