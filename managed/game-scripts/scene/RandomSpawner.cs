using OrvexEngine;

// Spawns copies of randomly chosen prefabs around itself at a steady pace:
// one every duration / count seconds, the first after one such interval,
// count + 1 in all, each at a random point of the spread box about the
// spawner, turned like the spawner and then by a random extra turn about its
// own axes (one turn for all copies with sameTurnForAll). Copies stay at the
// scene root, or become children of the spawner (and go with it).
//
// The extra turn adds the spawner's rotation quaternion components to the
// random degree offsets, as the scenes were tuned with. A draw of exactly 1
// picks the index past the last prefab: that frame's spawn stops with an
// index error, and the next frame tries again with new draws.
public class RandomSpawner : MonoBehaviour
{
    public GameObject[] prefabs;
    // The index of the prefab of the last spawn (a whole number).
    public float chosenIndex;
    // Raised to 1 at start when smaller.
    public int count = 3;
    // count × interval, in seconds.
    public float duration = 1.0f;
    // Widths of the random position range about the spawner, per world axis.
    public float spreadX;
    public float spreadY;
    public float spreadZ;
    // Largest random extra turn either way per own axis, in degrees.
    public float turnSpreadX;
    public float turnSpreadY = 180.0f;
    public float turnSpreadZ;
    public bool sameTurnForAll;
    public bool turnChosen;
    public bool keepAtSceneRoot = true;
    public Vector3 spawnPosition;
    public Vector3 spawnTurn;
    // Seconds towards the next spawn.
    public float timer;
    public int spawned;
    // Seconds between spawns.
    public float interval;

    void Start()
    {
        if (count < 1)
            count = 1;
        interval = (float)((double)duration / count);
    }

    void Update()
    {
        timer = (float)(timer + (double)Time.deltaTime);
        if (!(interval < timer && spawned <= count))
            return;
        chosenIndex = ScalarMath.FloorOf((float)((double)Random.value * prefabs.Length));
        Vector3 own = transform.Position;
        float x = Spread(own.x, spreadX);
        float y = Spread(own.y, spreadY);
        float z = Spread(own.z, spreadZ);
        spawnPosition = new Vector3(x, y, z);
        if (!sameTurnForAll || !turnChosen)
        {
            float turnX = ExtraTurn(transform.Rotation.x, turnSpreadX);
            float turnY = ExtraTurn(transform.Rotation.y, turnSpreadY);
            float turnZ = ExtraTurn(transform.Rotation.z, turnSpreadZ);
            spawnTurn = new Vector3(turnX, turnY, turnZ);
            turnChosen = true;
        }
        GameObject prefab = prefabs[(int)chosenIndex];
        if (!prefab)
            return;
        GameObject copy = CloneObjectAt(prefab, spawnPosition, transform.Rotation) as GameObject;
        if (!copy)
            return;
        copy.transform.RotateByEuler(spawnTurn.x, spawnTurn.y, spawnTurn.z);
        if (!keepAtSceneRoot)
            copy.transform.parent = transform;
        timer = (float)((double)timer - interval);
        spawned += 1;
    }

    // A point of the range of width spread centred on centre (one draw).
    static float Spread(float centre, float spread)
    {
        return (float)(centre + Random.value * (double)spread - spread * 0.5);
    }

    // The quaternion component plus a turn of at most spread either way (one
    // draw).
    static float ExtraTurn(float component, float spread)
    {
        return (float)(component + Random.value * (double)spread * 2.0 - spread);
    }
}
