using OrvexEngine;

// Builds one mesh out of parts of other meshes (MeshMergePart): every vertex
// channel concatenated in part order, positions and normal directions moved
// into the merged space, and the parts' triangles either as one indexed
// triangle list or as one triangle strip joined by degenerate triangles.
//
// A merged mesh holds at most 65535 vertices: the engine's meshes keep 16-bit
// indices and refuse both a larger vertex array and a larger index, each with
// an error entry, so a larger merge ends as a mesh without triangles. Nothing
// splits a merge; the caller keeps groups below that size.
public static class MeshMergeTools
{
    // The name of every merged mesh.
    public const string MergedMeshName = "Merged Mesh";

    // A new mesh of the parts, in array order. With useStrips the parts'
    // strips are joined into one strip (sub-mesh 0); as soon as one part has
    // no strip for its sub-mesh the whole mesh is an indexed triangle list.
    // Channels a source lacks stay zero in its block. Every array of the
    // merged mesh is allocated once, at its final size.
    public static Mesh MergeParts(MeshMergePart[] parts, bool useStrips)
    {
        int vertexCount = 0;
        int stripCount = 0;
        foreach (MeshMergePart part in parts)
        {
            if (!part.mesh)
                continue;
            vertexCount += part.mesh.vertexCount;
            if (!useStrips)
                continue;
            int[] strip = part.mesh.GetTriangleStrip(part.subMeshIndex);
            if (strip.Length == 0)
            {
                useStrips = false;
                continue;
            }
            // Room for the joining indices: three after an odd length keep
            // the next strip's winding, two after an even one.
            if (stripCount != 0)
                stripCount += stripCount % 2 == 1 ? 3 : 2;
            stripCount += strip.Length;
        }
        int triangleCount = 0;
        if (!useStrips)
        {
            foreach (MeshMergePart part in parts)
            {
                if (part.mesh)
                    triangleCount += part.mesh.GetTriangles(part.subMeshIndex).Length;
            }
        }

        Vector3[] positions = new Vector3[vertexCount];
        Vector3[] normals = new Vector3[vertexCount];
        Vector4[] tangents = new Vector4[vertexCount];
        Vector2[] uvs = new Vector2[vertexCount];
        Vector2[] secondUVs = new Vector2[vertexCount];
        Color[] colors = new Color[vertexCount];
        int[] indices = new int[useStrips ? stripCount : triangleCount];

        int offset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (part.mesh)
                CopyPoints(part.mesh.vertexCount, part.mesh.vertices, positions, ref offset, part.transform);
        }
        offset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (part.mesh)
                CopyNormals(part.mesh.vertexCount, part.mesh.normals, normals, ref offset, NormalMatrix(part));
        }
        offset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (part.mesh)
                CopyTangents(part.mesh.vertexCount, part.mesh.tangents, tangents, ref offset, NormalMatrix(part));
        }
        offset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (part.mesh)
                CopyUVs(part.mesh.vertexCount, part.mesh.uv, uvs, ref offset);
        }
        offset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (part.mesh)
                CopyUVs(part.mesh.vertexCount, part.mesh.GetSecondUV(), secondUVs, ref offset);
        }
        offset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (part.mesh)
                CopyColors(part.mesh.vertexCount, part.mesh.colors, colors, ref offset);
        }

        int vertexOffset = 0;
        int indexOffset = 0;
        foreach (MeshMergePart part in parts)
        {
            if (!part.mesh)
                continue;
            if (useStrips)
                indexOffset = AppendStrip(part.mesh.GetTriangleStrip(part.subMeshIndex), indices, indexOffset,
                                          vertexOffset);
            else
                indexOffset = AppendTriangles(part.mesh.GetTriangles(part.subMeshIndex), indices, indexOffset,
                                              vertexOffset);
            vertexOffset += part.mesh.vertexCount;
        }

        Mesh merged = new Mesh();
        merged.name = MergedMeshName;
        merged.vertices = positions;
        merged.normals = normals;
        merged.colors = colors;
        merged.uv = uvs;
        merged.SetSecondUV(secondUVs);
        merged.tangents = tangents;
        if (useStrips)
            merged.SetTriangleStrip(indices, 0);
        else
            merged.triangles = indices;
        return merged;
    }

    // Each point through the full matrix (with translation) into
    // destination[offset + i]; offset then moves on by vertexCount, whatever
    // the source's length, so a missing channel leaves its block at zero.
    public static void CopyPoints(int vertexCount, Vector3[] source, Vector3[] destination, ref int offset,
                                  Matrix4x4 matrix)
    {
        for (int index = 0; index < source.Length; ++index)
            destination[offset + index] = matrix.TransformPoint(source[index]);
        offset += vertexCount;
    }

    // Each normal as a direction through matrix (the transpose of the
    // inverse of the part's matrix, so that non-uniform scale keeps normals
    // perpendicular to their surface), then normalised.
    public static void CopyNormals(int vertexCount, Vector3[] source, Vector3[] destination, ref int offset,
                                   Matrix4x4 matrix)
    {
        for (int index = 0; index < source.Length; ++index)
            destination[offset + index] = matrix.TransformDirection(source[index]).Normalized;
        offset += vertexCount;
    }

    // Each tangent's direction as CopyNormals moves a normal; w (the
    // bitangent's sign) stays the source's.
    public static void CopyTangents(int vertexCount, Vector4[] source, Vector4[] destination, ref int offset,
                                    Matrix4x4 matrix)
    {
        for (int index = 0; index < source.Length; ++index)
        {
            Vector4 tangent = source[index];
            Vector3 direction = matrix.TransformDirection(new Vector3(tangent.x, tangent.y, tangent.z)).Normalized;
            destination[offset + index] = new Vector4(direction.x, direction.y, direction.z, tangent.w);
        }
        offset += vertexCount;
    }

    public static void CopyUVs(int vertexCount, Vector2[] source, Vector2[] destination, ref int offset)
    {
        for (int index = 0; index < source.Length; ++index)
            destination[offset + index] = source[index];
        offset += vertexCount;
    }

    public static void CopyColors(int vertexCount, Color[] source, Color[] destination, ref int offset)
    {
        for (int index = 0; index < source.Length; ++index)
            destination[offset + index] = source[index];
        offset += vertexCount;
    }

    // The matrix normal directions go through: the transpose of the inverse
    // of the part's matrix.
    static Matrix4x4 NormalMatrix(MeshMergePart part) { return part.transform.inverse.transpose; }

    // The strip's indices moved by vertexOffset at offset, after the joining
    // indices when a strip came before: the last index again and the first of
    // this strip (twice when offset is odd), which make degenerate triangles
    // and keep this strip's winding. Returns the offset after it.
    static int AppendStrip(int[] strip, int[] merged, int offset, int vertexOffset)
    {
        if (offset != 0)
        {
            merged[offset] = merged[offset - 1];
            merged[offset + 1] = strip[0] + vertexOffset;
            if (offset % 2 == 1)
            {
                merged[offset + 2] = strip[0] + vertexOffset;
                offset += 3;
            }
            else
                offset += 2;
        }
        return AppendTriangles(strip, merged, offset, vertexOffset);
    }

    // The indices moved by vertexOffset at offset; returns the offset after
    // them.
    static int AppendTriangles(int[] triangles, int[] merged, int offset, int vertexOffset)
    {
        for (int index = 0; index < triangles.Length; ++index)
            merged[offset + index] = triangles[index] + vertexOffset;
        return offset + triangles.Length;
    }
}
