using System;
using OrvexEngine;

// An object of a PlatformObjectFilter and the platform it was set up for:
// a new entry is for the platform the application runs on; a scene's value
// replaces it.
[Serializable]
public class PlatformObjectEntry
{
    public GameObject target;
    public int platform;

    public PlatformObjectEntry() { platform = Application.platform; }
}
