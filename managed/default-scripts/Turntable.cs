using System;
using OrvexEngine;

// The turntable's behaviour: its clip's event calls OnTurn once per turn,
// shortly after the turn begins. System.Console reaches the console without
// a log entry.
public class Turntable : MonoBehaviour
{
    void OnTurn() { Console.WriteLine("Turntable: event"); }
}
