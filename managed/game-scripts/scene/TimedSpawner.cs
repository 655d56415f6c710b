using OrvexEngine;

// Throws a copy of its prefab every period seconds of game time, the first in
// the first frame; a period of 0 or less never throws. Each copy starts at
// the spawner's pose with the launch velocity and is told that its end is not
// a lost body.
public class TimedSpawner : MonoBehaviour
{
    const int DontRequireReceiver = 1;

    public GameObject prefab;
    public float period;
    public float timer;
    public Vector3 launchVelocity;

    void Update()
    {
        timer -= Time.deltaTime;
        if (!(timer > 0.0f))
        {
            if (period > 0.0f)
                Spawn();
            timer = period;
        }
    }

    public void Spawn()
    {
        if (!prefab)
            return;
        GameObject copy = CloneObjectAt(prefab, transform.Position, transform.Rotation) as GameObject;
        if (!copy)
            return;
        Rigidbody body = copy.rigidbody;
        if (body)
            body.velocity = launchVelocity;
        copy.SendMessage(GameTexts.SuppressEventMessage, null, DontRequireReceiver);
    }
}
