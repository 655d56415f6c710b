using System;
using OrvexEngine;

// The settings of a mesh built from outlines: authoring data that scenes
// carry. No game logic reads them; level authoring copies and compares them
// to notice changed settings. The stored layout is the field order below.
[Serializable]
public class OutlineMeshSettings
{
    public string name = "";
    // The material of the faces.
    public Material material;
    // What a build made from these settings at run time; never stored,
    // copied or compared.
    [NonSerialized]
    public object generated;
    // The material of the edges.
    public Material edgeMaterial;
    // The outlines the mesh is built from.
    public Outline[] outlines;
    public bool doubleSided;
    public Vector3 scale = new Vector3(1.0f, 1.0f, 1.0f);
    // Straight segments per curved span.
    public int curveSegments = 4;
    // World units: the extrusion depth and the width of the edge band.
    public float depth;
    public float edgeWidth;
    public bool generateCollider;
    // Texture pixels per world unit.
    public int pixelsPerUnit = 64;
    public int layer;
    public int sortingOrder;
    public int colliderLayer;
    public bool flipNormals;
    public bool castShadows;
    // Pixels: the faces' and the edges' areas of the texture.
    public int uvLeft;
    public int uvTop;
    public int uvWidth;
    public int uvHeight;
    public int edgeUvTop;
    public int edgeUvHeight;
    // Texture units.
    public Vector2 uvOffset;
    public Vector2 pivot;
    public int renderQueueOffset;
    public bool receiveShadows;
    public bool locked;
    public int version;

    // Takes every stored field of other; the outlines become new outlines
    // with copies of other's points (none when other has none, a none entry
    // staying none). Copying from itself leaves the record as it is.
    public void CopyFrom(OutlineMeshSettings other)
    {
        if (other == null)
            throw new ArgumentNullException("other", "Outline mesh settings cannot be copied from none.");
        name = other.name;
        doubleSided = other.doubleSided;
        scale = other.scale;
        material = other.material;
        curveSegments = other.curveSegments;
        depth = other.depth;
        edgeWidth = other.edgeWidth;
        edgeMaterial = other.edgeMaterial;
        generateCollider = other.generateCollider;
        pixelsPerUnit = other.pixelsPerUnit;
        layer = other.layer;
        sortingOrder = other.sortingOrder;
        flipNormals = other.flipNormals;
        castShadows = other.castShadows;
        uvLeft = other.uvLeft;
        uvTop = other.uvTop;
        uvWidth = other.uvWidth;
        uvHeight = other.uvHeight;
        edgeUvTop = other.edgeUvTop;
        edgeUvHeight = other.edgeUvHeight;
        uvOffset = other.uvOffset;
        pivot = other.pivot;
        renderQueueOffset = other.renderQueueOffset;
        version = other.version;
        receiveShadows = other.receiveShadows;
        locked = other.locked;
        colliderLayer = other.colliderLayer;
        outlines = CopyOf(other.outlines);
    }

    // Whether every stored field equals other's, compared in a fixed order
    // up to the first difference: the name ordinally, floats exactly,
    // vectors by the engine's vector equality, references by engine equality
    // (a destroyed object equals none), outlines by content (both none, or
    // pairwise equal). False for none.
    public bool Equals(OutlineMeshSettings other)
    {
        if (other == null)
            return false;
        if (name != other.name || doubleSided != other.doubleSided || scale != other.scale ||
            material != other.material || curveSegments != other.curveSegments)
            return false;
        if (depth != other.depth || edgeWidth != other.edgeWidth || edgeMaterial != other.edgeMaterial ||
            generateCollider != other.generateCollider)
            return false;
        if (pixelsPerUnit != other.pixelsPerUnit || layer != other.layer || sortingOrder != other.sortingOrder ||
            colliderLayer != other.colliderLayer || flipNormals != other.flipNormals ||
            castShadows != other.castShadows)
            return false;
        if (uvLeft != other.uvLeft || uvTop != other.uvTop || uvWidth != other.uvWidth ||
            uvHeight != other.uvHeight || edgeUvTop != other.edgeUvTop || edgeUvHeight != other.edgeUvHeight)
            return false;
        if (uvOffset != other.uvOffset || pivot != other.pivot || !OutlinesEqual(outlines, other.outlines))
            return false;
        return renderQueueOffset == other.renderQueueOffset && version == other.version && locked == other.locked &&
               receiveShadows == other.receiveShadows;
    }

    static Outline[] CopyOf(Outline[] source)
    {
        if (source == null)
            return null;
        Outline[] copy = new Outline[source.Length];
        for (int index = 0; index < source.Length; ++index)
        {
            if (source[index] == null)
                continue;
            Outline outline = new Outline();
            outline.closed = true;
            outline.CopyFrom(source[index]);
            copy[index] = outline;
        }
        return copy;
    }

    static bool OutlinesEqual(Outline[] first, Outline[] second)
    {
        if (first == null || second == null)
            return first == null && second == null;
        if (first.Length != second.Length)
            return false;
        for (int index = 0; index < first.Length; ++index)
        {
            if (!Outline.AreEqual(first[index], second[index]))
                return false;
        }
        return true;
    }
}
