using System;
using OrvexEngine;

// One entry of a shape set placed in a composite mesh (CompositeShapeMesh):
// the entry's vertices and collision data are scaled per axis, then rotated,
// then moved by the position; its vertices take the colour.
//
// The fields are the serialized form the game's scenes are written against:
// their order, types and defaults stay as they are, the spare slot included.
[Serializable]
public class ShapePlacement
{
    // A label for the scene's author; the composite mesh only quotes it in
    // its error lines.
    public string name = string.Empty;
    // The entry of the composite's shape set.
    public int entryIndex;
    public Quaternion rotation = Quaternion.Identity;
    public Vector3 position = Vector3.Zero;
    // A negative component mirrors the entry (and turns its collision
    // triangles inside out, which the composite corrects).
    public Vector3 scale = Vector3.One;
    public Color color = Color.White;
    // Carried with the placement; the composite mesh does not read it.
    public int spareValue;
}
