// Fixtures of the spawn, lifetime and animation-start tests: spawners of
// prefabs made in code, self-destroying objects with children, and animated
// objects with the bench data's two clips ("Sway" and "Bob").
using System.Collections.Generic;
using OrvexEngine;

// Marks the spawners' prefabs and their copies.
public class SpawnProbe : MonoBehaviour
{
}

// One object's animation after its start: the chosen clip (0 "Sway", 1
// "Bob", -1 none), whether anything plays, and each state's enabled flag and
// speed; flags as 0 or 1.
public struct AnimationCheck
{
    public int chosen;
    public int playing;
    public int swayEnabled;
    public float swaySpeed;
    public int bobEnabled;
    public float bobSpeed;
}

public static class SpawnScenes
{
    // An active prefab far from the spawners.
    static GameObject Prefab(string name)
    {
        GameObject prefab = BenchScene.Make(name);
        prefab.transform.Position = new Vector3(0.0f, -100.0f, 0.0f);
        prefab.AddComponentOfType(typeof(SpawnProbe));
        return prefab;
    }

    // A spawner of the prefabs at the point, turned by the Euler angles; its
    // fields are set before it starts in the next frame.
    static RandomSpawner Spawner(string name, Vector3 position, Vector3 turn, int count, float duration,
                                 params string[] prefabs)
    {
        GameObject gameObject = BenchScene.Make(name);
        gameObject.transform.Position = position;
        gameObject.transform.Rotation = Quaternion.FromEulerDegrees(turn);
        RandomSpawner spawner = gameObject.AddComponentOfType<RandomSpawner>();
        spawner.count = count;
        spawner.duration = duration;
        spawner.prefabs = new GameObject[prefabs.Length];
        for (int index = 0; index < prefabs.Length; ++index)
            spawner.prefabs[index] = Prefab(prefabs[index]);
        return spawner;
    }

    // "Three" (count 3) and "None" (count 0) over 1 s; "Same": the same
    // extra turn for all, copies kept as its children, spread over 2 × 0 × 4
    // about (10, 0, 0), turned 30 degrees about y; "Apart": a turn each;
    // "Quirk": no extra turn spread, turned 60 degrees about y, once after
    // 0.5 s.
    public static void MakeSpawners()
    {
        Spawner("Three", Vector3.Zero, Vector3.Zero, 3, 1.0f, "SeedA");
        Spawner("None", Vector3.Zero, Vector3.Zero, 0, 1.0f, "SeedB");
        RandomSpawner same = Spawner("Same", new Vector3(10.0f, 0.0f, 0.0f), new Vector3(0.0f, 30.0f, 0.0f), 3, 1.0f,
                                     "SeedC", "SeedD");
        same.sameTurnForAll = true;
        same.keepAtSceneRoot = false;
        same.spreadX = 2.0f;
        same.spreadZ = 4.0f;
        Spawner("Apart", new Vector3(-10.0f, 0.0f, 0.0f), Vector3.Zero, 3, 1.0f, "SeedE");
        RandomSpawner quirk = Spawner("Quirk", new Vector3(0.0f, 5.0f, 0.0f), new Vector3(0.0f, 60.0f, 0.0f), 1, 1.0f,
                                      "SeedQ");
        quirk.turnSpreadY = 0.0f;
        quirk.duration = 0.5f;
    }

    // "Edge": two prefabs, count 3 over 1 s.
    public static void MakeEdgeSpawner() { Spawner("Edge", Vector3.Zero, Vector3.Zero, 3, 1.0f, "SeedE", "SeedF"); }

    public static RandomSpawner Find(string name) { return BenchScene.Find(name).GetComponent<RandomSpawner>(); }

    public static int Spawned(string name) { return Find(name).spawned; }

    public static float Timer(string name) { return Find(name).timer; }

    // "chosen=<index> turnChosen=<bool> turn=(x, y, z)".
    public static string Draws(string name)
    {
        RandomSpawner spawner = Find(name);
        return "chosen=" + BenchText.Of(spawner.chosenIndex) + " turnChosen=" + BenchText.Of(spawner.turnChosen) +
               " turn=" + BenchText.Of(spawner.spawnTurn);
    }

    // The live copies of the spawner's prefabs:
    // "copies=<count> children=<count> turns=<same|apart> inside=<bool>",
    // inside meaning within the spread box about the spawner.
    public static string Copies(string name)
    {
        RandomSpawner spawner = Find(name);
        List<GameObject> copies = CopiesOf(spawner);
        int children = 0;
        bool sameTurn = true;
        bool inside = true;
        Vector3 centre = spawner.transform.Position;
        Vector3 half = new Vector3(spawner.spreadX, spawner.spreadY, spawner.spreadZ) * 0.5f;
        foreach (GameObject copy in copies)
        {
            Transform transform = copy.transform;
            if (transform.parent == spawner.transform)
                ++children;
            sameTurn = sameTurn && Quaternion.AngleBetween(transform.Rotation, copies[0].transform.Rotation) < 1e-3f;
            Vector3 offset = transform.Position - centre;
            inside = inside && ScalarMath.Absolute(offset.x) <= half.x + 1e-5f &&
                     ScalarMath.Absolute(offset.y) <= half.y + 1e-5f && ScalarMath.Absolute(offset.z) <= half.z + 1e-5f;
        }
        return "copies=" + copies.Count + " children=" + children + " turns=" + (sameTurn ? "same" : "apart") +
               " inside=" + BenchText.Of(inside);
    }

    static List<GameObject> CopiesOf(RandomSpawner spawner)
    {
        List<GameObject> copies = new List<GameObject>();
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(SpawnProbe)))
        {
            GameObject copy = (found as SpawnProbe).gameObject;
            foreach (GameObject prefab in spawner.prefabs)
            {
                if (copy.name == prefab.name + "(Clone)")
                    copies.Add(copy);
            }
        }
        return copies;
    }

    // The angle in degrees between the copy of "Quirk" and its spawner's
    // rotation turned about its own axes by (q.x, q.y, q.z) degrees, the
    // spawner's quaternion components.
    public static float QuirkTurnError()
    {
        RandomSpawner spawner = Find("Quirk");
        List<GameObject> copies = CopiesOf(spawner);
        Quaternion turn = spawner.transform.Rotation;
        GameObject reference = BenchScene.Make("Reference");
        reference.transform.Rotation = turn;
        reference.transform.RotateByEuler(turn.x, turn.y, turn.z);
        return Quaternion.AngleBetween(copies[0].transform.Rotation, reference.transform.Rotation);
    }

    // The spawner's quaternion components, which the extra turn took.
    public static string QuirkComponents()
    {
        Quaternion turn = Find("Quirk").transform.Rotation;
        return BenchText.Of(new Vector3(turn.x, turn.y, turn.z));
    }
}

public static class LifetimeScenes
{
    // "Keeper" (children "KeptA" and "KeptB", released) and "Taker" (child
    // "Taken") destroy themselves 0.5 s after their start; "Timed" is
    // destroyed 0.5 s after its start.
    public static void Make()
    {
        GameObject keeper = BenchScene.Make("Keeper");
        BenchScene.MakeChild("KeptA", keeper);
        BenchScene.MakeChild("KeptB", keeper);
        DelayedSelfDestroy keep = keeper.AddComponentOfType<DelayedSelfDestroy>();
        keep.delay = 0.5f;
        keep.detachChildren = true;
        GameObject taker = BenchScene.Make("Taker");
        BenchScene.MakeChild("Taken", taker);
        taker.AddComponentOfType<DelayedSelfDestroy>().delay = 0.5f;
        BenchScene.Make("Timed").AddComponentOfType<TimedDestroy>().lifetime = 0.5f;
    }

    // "<name>:<active|missing>:<parent or root>" for each object, in order.
    public static string State()
    {
        List<string> states = new List<string>();
        foreach (string name in new string[] { "Keeper", "KeptA", "KeptB", "Taker", "Taken", "Timed" })
        {
            GameObject found = BenchScene.Find(name);
            string parent = found && found.transform.parent ? found.transform.parent.gameObject.name : "root";
            states.Add(name + ":" + BenchScene.Active(name) + (found ? ":" + parent : ""));
        }
        return string.Join(" ", states.ToArray());
    }
}

public static class AnimationStartScenes
{
    static AnimationClip Clip(string name)
    {
        return Resources.LoadAll("effects/clips/" + name, typeof(AnimationClip))[0] as AnimationClip;
    }

    // An object whose animation has the states "Sway" and "Bob" and no
    // default clip (so that waking plays nothing).
    static GameObject Animated(string name)
    {
        GameObject animated = BenchScene.Make(name);
        Animation animation = animated.AddComponentOfType<Animation>();
        animation.AddClip(Clip("sway"), "Sway");
        animation.AddClip(Clip("bob"), "Bob");
        return animated;
    }

    // count clip players "Player<i>" over both clips; "Empty" has no clips;
    // count speed setters "Speed<i>" whose default clip is "Sway".
    public static void Make(int count)
    {
        for (int index = 0; index < count; ++index)
        {
            RandomClipPlayer player = Animated("Player" + index).AddComponentOfType<RandomClipPlayer>();
            player.clips = new AnimationClip[] { Clip("sway"), Clip("bob") };
        }
        Animated("Empty").AddComponentOfType<RandomClipPlayer>().clips = new AnimationClip[0];
        for (int index = 0; index < count; ++index)
        {
            GameObject animated = Animated("Speed" + index);
            BenchHooks.SetDefaultClip(animated.animation, Clip("sway"));
            animated.AddComponentOfType<RandomAnimationSpeed>();
        }
    }

    public static AnimationCheck Check(string name)
    {
        GameObject animated = BenchScene.Find(name);
        Animation animation = animated.animation;
        RandomClipPlayer player = animated.GetComponent<RandomClipPlayer>();
        AnimationCheck check;
        check.chosen = -1;
        if (player && player.chosenClip)
            check.chosen = player.chosenClip.name == Clip("sway").name ? 0 : 1;
        check.playing = animation.isPlaying ? 1 : 0;
        check.swayEnabled = animation["Sway"].enabled ? 1 : 0;
        check.swaySpeed = BenchHooks.GetStateSpeed(animation, "Sway");
        check.bobEnabled = animation["Bob"].enabled ? 1 : 0;
        check.bobSpeed = BenchHooks.GetStateSpeed(animation, "Bob");
        return check;
    }
}
