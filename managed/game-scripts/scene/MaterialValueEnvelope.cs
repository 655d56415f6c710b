using OrvexEngine;

// Drives its renderer's effect value through a rise, hold and fall: from 0 up
// to peak over riseTime seconds, peak for holdTime seconds, then down by 1 a
// second per fallTime, without end. At exactly the end of the rise or of the
// hold no phase applies and the last value is written again.
public class MaterialValueEnvelope : MonoBehaviour
{
    public float peak = 1.0f;
    public float riseTime = 1.0f;
    public float holdTime = 1.0f;
    // Seconds the value takes to fall by 1 (not scaled by peak).
    public float fallTime = 1.0f;
    // Seconds since start.
    public float elapsed;
    // The value written last.
    public float value;

    void Start() { MaterialEffects.WriteValue(renderer, value); }

    void Update()
    {
        elapsed = (float)(elapsed + (double)Time.deltaTime);
        double time = elapsed;
        double holdEnd = (double)riseTime + holdTime;
        if (time < riseTime)
            value = (float)(time * peak * (1.0 / riseTime));
        if (riseTime < time && time < holdEnd)
            value = peak;
        if (holdEnd < time)
            value = (float)(peak - (time - holdEnd) * (1.0 / fallTime));
        MaterialEffects.WriteValue(renderer, value);
    }
}
