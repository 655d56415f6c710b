using OrvexEngine;

// Wanders without end: the object travels along its own y axis at a speed
// picked anew at random intervals, while it turns about its own x axis (turn
// A) and y axis (turn B) at rates that speed up or slow down by random
// accelerations. Each rate stays within maxTurnRate either way; it changes
// direction when it reaches the limit and after random waits. Angles are in
// degrees, times in seconds.
public class RandomWanderer : MonoBehaviour
{
    // The line written at each change of speed.
    public const string SpeedChangeLine = "RandomWanderer: a new travel speed";

    public float accelBase = 3.0f;
    public float accelRange = 0.5f;
    public float maxTurnRate = 50.0f;
    public float minFlipInterval = 1.0f;
    public float maxFlipInterval = 2.0f;
    public float minSpeed = 0.5f;
    public float maxSpeed = 2.0f;
    public float minSpeedInterval = 0.5f;
    public float maxSpeedInterval = 2.0f;
    // Units a second.
    public float speed;
    public float timerA;
    public float timerB;
    public float speedTimer;
    public float intervalA = 0.1f;
    public float intervalB = 0.1f;
    public float speedInterval = 0.1f;
    public bool increasingA = true;
    public bool increasingB = true;
    // Degrees a second, a second.
    public float accelA;
    public float accelB;
    // Degrees a second about the own x axis (A) and y axis (B).
    public float turnRateA;
    public float turnRateB;

    void Start()
    {
        PickSpeed();
        if (Random.value > 0.5f)
            increasingA = !increasingA;
        if (Random.value > 0.5f)
            increasingB = !increasingB;
        intervalB = Random.Range(minFlipInterval, maxFlipInterval);
        intervalA = Random.Range(minFlipInterval, maxFlipInterval);
        speedInterval = Random.Range(minSpeedInterval, maxSpeedInterval);
        accelA = PickAcceleration();
        accelB = PickAcceleration();
    }

    void Update()
    {
        double frameTime = Time.deltaTime;
        turnRateA = Accelerate(turnRateA, accelA, increasingA, frameTime);
        turnRateB = Accelerate(turnRateB, accelB, increasingB, frameTime);
        turnRateA = Limit(turnRateA, ref increasingA);
        turnRateB = Limit(turnRateB, ref increasingB);
        transform.RotateByEuler((float)(turnRateA * frameTime), (float)(turnRateB * frameTime), 0.0f);
        transform.MoveBy(0.0f, (float)(speed * frameTime), 0.0f);
        timerA = (float)(timerA + frameTime);
        timerB = (float)(timerB + frameTime);
        speedTimer = (float)(speedTimer + frameTime);
        if (intervalA < timerA)
            Flip(ref increasingA, ref timerA, ref intervalA, ref accelA);
        if (intervalB < timerB)
            Flip(ref increasingB, ref timerB, ref intervalB, ref accelB);
        if (speedInterval < speedTimer)
        {
            PickSpeed();
            speedTimer = 0.0f;
            speedInterval = Random.Range(minSpeedInterval, maxSpeedInterval);
            Debug.Write(SpeedChangeLine);
        }
    }

    public void PickSpeed() { speed = Random.Range(minSpeed, maxSpeed); }

    // accelBase × (a draw × accelRange); the wanderer itself draws its
    // accelerations from accelBase up to accelBase + accelRange.
    public void PickAccelA() { accelA = ScaledAcceleration(); }

    public void PickAccelB() { accelB = ScaledAcceleration(); }

    float ScaledAcceleration() { return (float)((double)accelBase * (Random.value * (double)accelRange)); }

    float PickAcceleration() { return Random.Range(accelBase, (float)((double)accelBase + accelRange)); }

    // A turn's direction flips after its wait: a new wait and acceleration.
    void Flip(ref bool increasing, ref float timer, ref float interval, ref float acceleration)
    {
        increasing = !increasing;
        timer = 0.0f;
        interval = Random.Range(minFlipInterval, maxFlipInterval);
        acceleration = PickAcceleration();
    }

    static float Accelerate(float rate, float acceleration, bool increasing, double frameTime)
    {
        double change = frameTime * acceleration;
        return (float)(increasing ? rate + change : rate - change);
    }

    // The rate within maxTurnRate either way; reaching past a limit turns the
    // direction of change.
    float Limit(float rate, ref bool increasing)
    {
        if (rate > maxTurnRate)
        {
            rate = maxTurnRate;
            increasing = !increasing;
        }
        if (rate < -maxTurnRate)
        {
            rate = -maxTurnRate;
            increasing = !increasing;
        }
        return rate;
    }
}
