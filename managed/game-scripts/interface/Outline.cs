using System;
using OrvexEngine;

// A 2D polyline, or a polygon when closed: authoring data that scenes carry
// (OutlineMeshSettings.outlines). No game logic reads it; level authoring
// copies and compares it.
[Serializable]
public class Outline
{
    // The vertices in order.
    public Vector2[] points;
    // Whether the last point connects back to the first.
    public bool closed = true;

    // At least 3 points for a closed outline, 2 for an open one; an outline
    // without a point array is not valid.
    public bool IsValid()
    {
        int count = points != null ? points.Length : 0;
        return count >= (closed ? 3 : 2);
    }

    // Takes other's closed flag and a copy of its points (none when other
    // has none). Copying from itself leaves the outline as it is.
    public void CopyFrom(Outline other)
    {
        if (other == null)
            throw new ArgumentNullException("other", "An outline cannot be copied from none.");
        closed = other.closed;
        Vector2[] source = other.points;
        if (source == null)
        {
            points = null;
            return;
        }
        Vector2[] copy = new Vector2[source.Length];
        Array.Copy(source, copy, source.Length);
        points = copy;
    }

    // Same closed flag and the same number of points, pairwise equal in
    // order by the engine's vector equality (squared distance below its
    // tolerance). Two outlines without point arrays are equal; one without
    // and one with are not. False for none.
    public bool Equals(Outline other)
    {
        if (other == null || closed != other.closed)
            return false;
        if (points == null || other.points == null)
            return points == null && other.points == null;
        if (points.Length != other.points.Length)
            return false;
        for (int index = 0; index < points.Length; ++index)
        {
            if (points[index] != other.points[index])
                return false;
        }
        return true;
    }

    // Equal by Equals, or both none.
    internal static bool AreEqual(Outline first, Outline second)
    {
        return first == null ? second == null : first.Equals(second);
    }
}
