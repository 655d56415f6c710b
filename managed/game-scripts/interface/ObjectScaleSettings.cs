using System;
using OrvexEngine;

// How copies of an object are scaled and spread: authoring data that scenes
// carry. No game logic reads it; level authoring copies and compares it. The
// stored layout is the field order below.
[Serializable]
public class ObjectScaleSettings
{
    public GameObject prefab;
    // World units between neighbouring copies along x, y and z.
    public int offsetX;
    public int offsetY;
    public int offsetZ;
    public int subdivisions = 4;
    public int seed;
    public Vector3 scale = new Vector3(1.0f, 1.0f, 1.0f);
    public int count = 1;

    // Takes all eight fields of other.
    public void CopyFrom(ObjectScaleSettings other)
    {
        if (other == null)
            throw new ArgumentNullException("other", "Object scale settings cannot be copied from none.");
        prefab = other.prefab;
        offsetX = other.offsetX;
        offsetY = other.offsetY;
        offsetZ = other.offsetZ;
        subdivisions = other.subdivisions;
        seed = other.seed;
        scale = other.scale;
        count = other.count;
    }

    // The prefab by engine equality (a destroyed object equals none), the
    // integers by value, the scale by the engine's vector equality. False for
    // none.
    public bool Equals(ObjectScaleSettings other)
    {
        return other != null && prefab == other.prefab && offsetX == other.offsetX && offsetY == other.offsetY &&
               offsetZ == other.offsetZ && subdivisions == other.subdivisions && seed == other.seed &&
               scale == other.scale && count == other.count;
    }
}
