using System;
using OrvexEngine;

// Level 1's script: tells the console which level is in place once it
// starts. System.Console reaches the console without a log entry.
public class LevelAnnouncer : MonoBehaviour
{
    void Start()
    {
        Console.WriteLine("Loaded level " + Application.loadedLevel + " (" + Application.loadedLevelName + ")");
    }
}
