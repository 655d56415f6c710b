using System;
using OrvexEngine;

// One frame of a shape set: a small mesh in the set's unit space (positions,
// texture coordinates, triangles), the material it is drawn with and what it
// collides as. Shape meshes (ShapeMesh and its subclasses) show one entry at a
// time, scaled by their size.
//
// The fields are the serialized form the game's scenes are written against:
// their order, types and defaults stay as they are, the spare slots included.
[Serializable]
public class ShapeEntry
{
    // Values of collisionKind.
    // The shape mesh leaves every collider alone.
    public const int NoCollisionHandling = 0;
    // No collision geometry of its own: a box collider of the object is
    // parked out of reach.
    public const int ParkedCollision = 1;
    // A box: collisionVertices[0] is its centre, [1] its half extent.
    public const int BoxCollision = 2;
    // A mesh over collisionVertices (collisionTriangles, or
    // mirroredCollisionTriangles for a mirrored size).
    public const int MeshCollision = 3;

    // Two clockwise triangles of the quad whose corners are, in order, the
    // origin, the end of the first edge, the end of the second edge and the
    // far corner: clockwise as the camera sees it, which faces the camera.
    static readonly int[] QuadTriangles = { 0, 2, 1, 2, 3, 1 };

    // Searched by ShapeMesh.FindEntry (ordinal comparison).
    public string name;
    // Element 0 the centre, element 1 the size of the entry's box, unscaled.
    public Vector3[] bounds;
    // A second box of the same form.
    public Vector3[] secondBounds;
    // Positions in unit space. A nine-slice panel reads exactly four corners:
    // 0 the origin, 1 the end of the first edge, 2 the end of the second
    // edge, 3 the far corner.
    public Vector3[] vertices;
    // One texture coordinate per vertex, in the same order.
    public Vector2[] uvs;
    // A triangle list over vertices; a new entry holds the quad's two.
    public int[] triangles = (int[])QuadTriangles.Clone();
    public Material material;
    // Carried with the entry; the shape meshes do not read it.
    public OrvexEngine.Object spareReference;
    // Kind 2: the box's centre and half extent; kind 3: the collision mesh's
    // vertices.
    public Vector3[] collisionVertices;
    // Kind 3: triangles over collisionVertices.
    public int[] collisionTriangles;
    // Kind 3: the same triangles wound the other way, for a mirrored size.
    public int[] mirroredCollisionTriangles;
    // Carried with the entry; the shape meshes do not read them.
    public int spareValue0;
    public int spareValue1;
    public int spareValue2;
    public int spareValue3;
    public int spareValue4;
    public int spareValue5;
    public int spareValue6;
    public int spareValue7;
    // One of the kinds above; other values make no collision geometry.
    public int collisionKind = ParkedCollision;
    // The collision mesh is convex.
    public bool convexCollision;
}
