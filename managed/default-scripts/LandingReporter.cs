using System;
using OrvexEngine;

// Level 0's falling crate: says on the console each time it starts touching
// something, and what (System.Console, no log entry).
public class LandingReporter : MonoBehaviour
{
    void OnCollisionEnter(Collision collision)
    {
        Console.WriteLine("Crate D landed on " + collision.gameObject.name);
    }
}
