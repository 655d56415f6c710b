using System;
using OrvexEngine;

// The default data's own behaviour: shows on the console that the engine
// wakes, starts and updates a script (an Update line on its first update and
// on every 30th, each with the update's number), and at Start the field
// values its data stored. It writes with System.Console, which
// reaches standard output without a log entry.
public class Heartbeat : MonoBehaviour
{
    public int beats;
    public string greeting;
    public Vector3 offset;
    public int[] steps;
    public GameObject target;

    int frames;

    void Awake() { Console.WriteLine("Heartbeat: Awake"); }

    void Start()
    {
        Console.WriteLine("Heartbeat: Start");
        string stepText = steps == null ? "none" : string.Join(" ", Array.ConvertAll(steps, s => s.ToString()));
        Console.WriteLine("Heartbeat: beats " + beats + ", greeting \"" + greeting + "\", offset (" + offset.x + ", " +
                          offset.y + ", " + offset.z + "), steps " + stepText + ", target " +
                          (target != null ? target.GetInstanceID() != 0 ? "set" : "unnamed" : "missing"));
    }

    void Update()
    {
        frames++;
        if (frames == 1 || frames % 30 == 0)
            Console.WriteLine("Heartbeat: Update " + frames);
    }
}
