using System;
using OrvexEngine;

// A scale with its subdivision: authoring data that scenes carry, which no
// game logic reads. The stored layout is the field order below.
[Serializable]
public class ScaleSettings
{
    public int mode;
    public Vector3 scale = new Vector3(1.0f, 1.0f, 1.0f);
    public int subdivisions = 4;
    // World units between subdivisions.
    public float spacing;
    public int count = 1;
}
