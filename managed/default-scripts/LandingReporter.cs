using System;
using OrvexEngine;

// Level 0's falling crate: says on the console each time it starts touching
// something (System.Console, no log entry).
public class LandingReporter : MonoBehaviour
{
    void OnCollisionEnter() { Console.WriteLine("Crate D landed"); }
}
