// Fixtures of the motion component tests: movers, spinners, random start
// turns and scales and wanderers on objects made in code, and their poses
// and fields read back.
using OrvexEngine;

// One frame's fields of a wanderer; flags as 0 or 1.
public struct WanderState
{
    public float turnRateA;
    public float turnRateB;
    public int increasingA;
    public int increasingB;
    public float timerA;
    public float timerB;
    public float intervalA;
    public float intervalB;
    public float accelA;
    public float accelB;
    public float speed;
    public float speedTimer;
    public float speedInterval;
}

public static class MotionScenes
{
    // A component of the type on a new object at the point, turned by the
    // Euler angles; it starts in the next frame.
    public static T Make<T>(string name, Vector3 position, Vector3 turn) where T : MonoBehaviour
    {
        GameObject gameObject = BenchScene.Make(name);
        gameObject.transform.Position = position;
        gameObject.transform.Rotation = Quaternion.FromEulerDegrees(turn);
        return gameObject.AddComponentOfType(typeof(T)) as T;
    }

    // Two movers with the default velocity (up 1 a second), both turned a
    // quarter about z: "Own" at the origin on its own axes, "World" at
    // (5, 0, 0) on the world's.
    public static void MakeMovers()
    {
        Vector3 quarterAboutZ = new Vector3(0.0f, 0.0f, 90.0f);
        Make<ConstantMover>("Own", Vector3.Zero, quarterAboutZ);
        Make<ConstantMover>("World", new Vector3(5.0f, 0.0f, 0.0f), quarterAboutZ).localAxes = false;
    }

    public static Vector3 PositionOf(string name) { return BenchScene.Find(name).transform.Position; }

    // A spinner with the defaults (90 degrees a second about its own x axis),
    // turned a quarter about y first.
    public static void MakeSpinner()
    {
        Make<ConstantSpinner>("Spinner", Vector3.Zero, new Vector3(0.0f, 90.0f, 0.0f));
    }

    // The object's own axis (0 x, 1 y, 2 z) in world space.
    public static Vector3 AxisOf(string name, int axis)
    {
        Transform transform = BenchScene.Find(name).transform;
        return axis == 0 ? transform.WorldAxisX : axis == 1 ? transform.WorldAxisY : transform.WorldAxisZ;
    }

    // count random start turns "<prefix><i>" of the limits, from identity.
    public static void MakeStartRotations(string prefix, int count, float maxX, float maxY, float maxZ)
    {
        for (int index = 0; index < count; ++index)
        {
            RandomStartRotation turn = Make<RandomStartRotation>(prefix + index, Vector3.Zero, Vector3.Zero);
            turn.maxX = maxX;
            turn.maxY = maxY;
            turn.maxZ = maxZ;
        }
    }

    public static Quaternion RotationOf(string name) { return BenchScene.Find(name).transform.Rotation; }

    // "Reference" turned by RotateByEuler(x, y, z) from identity, as a
    // random start turn that drew those angles turns.
    public static void MakeReference(float x, float y, float z)
    {
        BenchScene.Make("Reference").transform.RotateByEuler(x, y, z);
    }

    // count random start scales "Scale<i>" with the defaults (1 to 2).
    public static void MakeStartScales(int count)
    {
        for (int index = 0; index < count; ++index)
            Make<RandomStartScale>("Scale" + index, Vector3.Zero, Vector3.Zero);
    }

    public static Vector3 ScaleOf(string name) { return BenchScene.Find(name).transform.LocalScale; }

    // A wanderer with the defaults but for its turn-rate limit.
    public static void MakeWanderer(string name, float maxTurnRate)
    {
        Make<RandomWanderer>(name, Vector3.Zero, Vector3.Zero).maxTurnRate = maxTurnRate;
    }

    public static string SpeedChangeLine() { return RandomWanderer.SpeedChangeLine; }

    public static WanderState Wanderer(string name)
    {
        RandomWanderer wanderer = BenchScene.Find(name).GetComponent<RandomWanderer>();
        WanderState state;
        state.turnRateA = wanderer.turnRateA;
        state.turnRateB = wanderer.turnRateB;
        state.increasingA = wanderer.increasingA ? 1 : 0;
        state.increasingB = wanderer.increasingB ? 1 : 0;
        state.timerA = wanderer.timerA;
        state.timerB = wanderer.timerB;
        state.intervalA = wanderer.intervalA;
        state.intervalB = wanderer.intervalB;
        state.accelA = wanderer.accelA;
        state.accelB = wanderer.accelB;
        state.speed = wanderer.speed;
        state.speedTimer = wanderer.speedTimer;
        state.speedInterval = wanderer.speedInterval;
        return state;
    }
}
