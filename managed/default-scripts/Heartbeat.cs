using System;
using OrvexEngine;

// The default data's own behaviour: shows on the console that the engine
// wakes, starts and updates a script, one Update line per frame. It writes
// with System.Console, which reaches standard output without a log entry.
public class Heartbeat : MonoBehaviour
{
    int frames;

    void Awake() { Console.WriteLine("Heartbeat: Awake"); }

    void Start() { Console.WriteLine("Heartbeat: Start"); }

    void Update()
    {
        frames++;
        Console.WriteLine("Heartbeat: Update " + frames);
    }
}
