// Fixtures of the mesh merging tests: hierarchies of mesh pieces under a
// ChildMeshMerger (built in code, merged at the next frame's start), what the
// merge leaves as text, merges of mesh parts straight through MeshMergeTools,
// and the parts of the merging benchmark.
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

public static class MergeScenes
{
    const string MeshRendererClass = "MeshRenderer";
    const string EffectMaterialPath = "effects/effect material";

    static Dictionary<string, Material> materials = new Dictionary<string, Material>();

    // A material of its own under the name (a copy of the bench data's
    // effect material, made once per name).
    public static Material MaterialNamed(string name)
    {
        Material material;
        if (materials.TryGetValue(name, out material) && material)
            return material;
        OrvexEngine.Object[] found = Resources.LoadAll(EffectMaterialPath, typeof(Material));
        material = OrvexEngine.Object.CloneObject(found[0]) as Material;
        material.name = name;
        materials[name] = material;
        return material;
    }

    // Materials by their names; "-" stands for an empty slot.
    public static Material[] Slots(string names)
    {
        string[] parts = names.Split(' ');
        Material[] slots = new Material[parts.Length];
        for (int index = 0; index < parts.Length; ++index)
            slots[index] = parts[index] == "-" ? null : MaterialNamed(parts[index]);
        return slots;
    }

    // A mesh of the points with one sub-mesh per index list, each a strip
    // when its kind says "strip", else a triangle list.
    public static Mesh MakeMesh(Vector3[] points, string[] kinds, int[][] subMeshes)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = points;
        mesh.subMeshCount = subMeshes.Length;
        for (int index = 0; index < subMeshes.Length; ++index)
        {
            if (kinds[index] == "strip")
                mesh.SetTriangleStrip(subMeshes[index], index);
            else
                mesh.SetTriangles(subMeshes[index], index);
        }
        return mesh;
    }

    // A unit quad in the xy plane at x, as a strip (0 1 2 3) or a list.
    public static Mesh Quad(float x, bool strip)
    {
        Vector3[] points = { new Vector3(x, 0.0f, 0.0f), new Vector3(x + 1.0f, 0.0f, 0.0f),
                             new Vector3(x, 1.0f, 0.0f), new Vector3(x + 1.0f, 1.0f, 0.0f) };
        return strip ? MakeMesh(points, new string[] { "strip" }, new int[][] { new int[] { 0, 1, 2, 3 } })
                     : MakeMesh(points, new string[] { "list" }, new int[][] { new int[] { 0, 1, 2, 2, 1, 3 } });
    }

    // One triangle at x as a strip (0 1 2): a strip of odd length.
    public static Mesh Triangle(float x)
    {
        Vector3[] points = { new Vector3(x, 0.0f, 0.0f), new Vector3(x + 1.0f, 0.0f, 0.0f),
                             new Vector3(x, 1.0f, 0.0f) };
        return MakeMesh(points, new string[] { "strip" }, new int[][] { new int[] { 0, 1, 2 } });
    }

    // Eight points, two strip sub-meshes: 0 1 2 3 and 4 5 6 7.
    public static Mesh TwoSubMeshes()
    {
        Vector3[] points = new Vector3[8];
        for (int index = 0; index < 8; ++index)
            points[index] = new Vector3(index / 2, index % 2, 0.0f);
        return MakeMesh(points, new string[] { "strip", "strip" },
                        new int[][] { new int[] { 0, 1, 2, 3 }, new int[] { 4, 5, 6, 7 } });
    }

    // A piece under parent: a mesh filter with the mesh (none for null) and,
    // unless slots is null, a mesh renderer with those material slots.
    public static GameObject Piece(string name, GameObject parent, Mesh mesh, Material[] slots)
    {
        GameObject piece = BenchScene.MakeChild(name, parent);
        MeshFilter filter = piece.AddComponentOfType(typeof(MeshFilter)) as MeshFilter;
        if (mesh)
            filter.mesh = mesh;
        if (slots != null)
            BenchHooks.SetSharedMaterials(piece.AddComponent(MeshRendererClass) as Renderer, slots);
        return piece;
    }

    // The merger object, moved and turned so that its children's local
    // poses differ from their world poses.
    public static GameObject Root()
    {
        GameObject root = BenchScene.Make("Merger");
        root.transform.Position = new Vector3(3.0f, -2.0f, 1.0f);
        root.transform.Rotation = Quaternion.FromEulerDegrees(new Vector3(0.0f, 30.0f, 15.0f));
        return root;
    }

    public static ChildMeshMerger AddMerger(GameObject root)
    {
        return root.AddComponentOfType(typeof(ChildMeshMerger)) as ChildMeshMerger;
    }
}

// The hierarchies of the merging table. Each makes a "Merger" object whose
// merge runs at the next frame's start; MergeChecks.Describe reads it.
public static class MergeCases
{
    // Two quads of material A: the merger draws them itself.
    public static void OneMaterial()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.Quad(0.0f, true), MergeScenes.Slots("A"));
        MergeScenes.Piece("P2", root, MergeScenes.Quad(2.0f, true), MergeScenes.Slots("A"));
        MergeScenes.AddMerger(root);
    }

    // The same with a mesh filter already on the merger.
    public static void OneMaterialOverOwnFilter()
    {
        GameObject root = MergeScenes.Root();
        root.AddComponentOfType(typeof(MeshFilter));
        MergeScenes.Piece("P1", root, MergeScenes.Quad(0.0f, true), MergeScenes.Slots("A"));
        MergeScenes.Piece("P2", root, MergeScenes.Quad(2.0f, true), MergeScenes.Slots("A"));
        MergeScenes.AddMerger(root);
    }

    public static void TwoMaterials()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.Quad(0.0f, true), MergeScenes.Slots("A"));
        MergeScenes.Piece("P2", root, MergeScenes.Quad(2.0f, true), MergeScenes.Slots("B"));
        MergeScenes.Piece("P3", root, MergeScenes.Triangle(4.0f), MergeScenes.Slots("A"));
        MergeScenes.AddMerger(root);
    }

    public static void ThreeMaterialsOnTwoSubMeshes()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.TwoSubMeshes(), MergeScenes.Slots("A B C"));
        MergeScenes.AddMerger(root);
    }

    // A triangle-list quad between two strip triangles.
    public static void ListAmongStrips()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.Triangle(0.0f), MergeScenes.Slots("A"));
        MergeScenes.Piece("P2", root, MergeScenes.Quad(2.0f, false), MergeScenes.Slots("A"));
        MergeScenes.Piece("P3", root, MergeScenes.Triangle(4.0f), MergeScenes.Slots("A"));
        MergeScenes.AddMerger(root);
    }

    // Strips of length 3, 4 and 4: joined after an odd, then an even length.
    public static void StripJoins()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.Triangle(0.0f), MergeScenes.Slots("A"));
        MergeScenes.Piece("P2", root, MergeScenes.Quad(2.0f, true), MergeScenes.Slots("A"));
        MergeScenes.Piece("P3", root, MergeScenes.Quad(4.0f, true), MergeScenes.Slots("A"));
        MergeScenes.AddMerger(root);
    }

    // The same merged as a triangle list.
    public static void StripsAsList()
    {
        StripJoins();
        BenchScene.Find("Merger").GetComponent<ChildMeshMerger>().useTriangleStrips = false;
    }

    // Besides P1: P2 with its renderer disabled before the start, P3 without
    // a mesh, P4 without a renderer, P5 inactive.
    public static void LeftUntouched()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.Quad(0.0f, true), MergeScenes.Slots("A"));
        GameObject disabled = MergeScenes.Piece("P2", root, MergeScenes.Quad(2.0f, true), MergeScenes.Slots("A"));
        disabled.renderer.enabled = false;
        MergeScenes.Piece("P3", root, null, MergeScenes.Slots("A"));
        MergeScenes.Piece("P4", root, MergeScenes.Quad(4.0f, true), null);
        MergeScenes.Piece("P5", root, MergeScenes.Quad(6.0f, true), MergeScenes.Slots("A")).active = false;
        MergeScenes.AddMerger(root);
    }

    // Empty slots: the second of P1 and the only one of P2.
    public static void EmptySlots()
    {
        GameObject root = MergeScenes.Root();
        MergeScenes.Piece("P1", root, MergeScenes.TwoSubMeshes(), MergeScenes.Slots("A -"));
        MergeScenes.Piece("P2", root, MergeScenes.Triangle(4.0f), MergeScenes.Slots("-"));
        MergeScenes.AddMerger(root);
    }
}

public static class MergeChecks
{
    // What the merge left: the merger ("root"), each group child and each
    // piece, in order:
    //   root filters=<count> renderer=<on|off|none> material=<name|none>
    //   mesh=<mesh>
    //   group material=<name|none> at=<identity|moved> mesh=<mesh>
    //   <piece>=<on|off|none>
    // where a mesh is "<name>:v<vertex count> strip=<indices>" or
    // "<name>:v<vertex count> list=<indices>" (sub-mesh 0).
    public static string Describe()
    {
        GameObject root = BenchScene.Find("Merger");
        StringBuilder text = new StringBuilder();
        MeshFilter ownFilter = root.GetComponent<MeshFilter>();
        text.Append("root filters=").Append(root.ComponentsOfType(typeof(MeshFilter)).Length);
        text.Append(" renderer=").Append(RendererState(root.renderer));
        if (ownFilter && root.renderer)
            text.Append(" material=").Append(NameOf(root.renderer.sharedMaterial))
                .Append(" mesh=").Append(MeshText(ownFilter.sharedMesh));
        for (int index = 0; index < root.transform.childCount; ++index)
        {
            Transform child = root.transform.GetChild(index);
            if (child.gameObject.name != ChildMeshMerger.MergedChildName)
                continue;
            text.Append(" | group material=").Append(NameOf(child.renderer.sharedMaterial));
            text.Append(" at=").Append(IsIdentity(child) ? "identity" : "moved");
            text.Append(" mesh=").Append(MeshText(child.GetComponent<MeshFilter>().sharedMesh));
        }
        foreach (string name in new string[] { "P1", "P2", "P3", "P4", "P5" })
        {
            GameObject piece = BenchScene.Find(name);
            if (piece)
                text.Append(" | ").Append(name).Append('=').Append(RendererState(piece.renderer));
        }
        return text.ToString();
    }

    static string RendererState(Renderer renderer)
    {
        if (!renderer)
            return "none";
        return renderer.enabled ? "on" : "off";
    }

    static string NameOf(OrvexEngine.Object thing) { return thing ? thing.name : "none"; }

    static bool IsIdentity(Transform transform)
    {
        return transform.LocalPosition == Vector3.Zero && transform.LocalRotation.Equals(Quaternion.Identity) &&
               transform.LocalScale == Vector3.One;
    }

    public static string MeshText(Mesh mesh)
    {
        if (!mesh)
            return "none";
        int[] strip = mesh.GetTriangleStrip(0);
        bool isStrip = strip.Length > 0;
        return mesh.name + ":v" + mesh.vertexCount + (isStrip ? " strip=" : " list=") +
               string.Join(" ", System.Array.ConvertAll(isStrip ? strip : mesh.triangles, i => i.ToString()));
    }

    // Three parts straight through MergeParts at identity: a quad with every
    // channel, one with positions only, another with every channel. What
    // each channel's block of each part holds: "source" (the part's own
    // values), "zero" or "other"; "<channel>=<block>,<block>,<block>".
    public static string ChannelBlocks()
    {
        Mesh full = FullQuad(0.0f, 0.25f);
        Mesh bare = MergeScenes.Quad(2.0f, true);
        Mesh second = FullQuad(4.0f, 0.5f);
        Mesh[] sources = { full, bare, second };
        MeshMergePart[] parts = new MeshMergePart[sources.Length];
        for (int index = 0; index < sources.Length; ++index)
        {
            parts[index].mesh = sources[index];
            parts[index].transform = Matrix4x4.Identity;
        }
        Mesh merged = MeshMergeTools.MergeParts(parts, true);
        StringBuilder text = new StringBuilder();
        // Directions normalised again may differ in the last bit.
        System.Func<Vector3, Vector3, bool> near = (a, b) => (a - b).LengthSquared < 1e-10f;
        System.Func<Vector4, Vector4, bool> nearTangent = (a, b) => Vector4.LengthSquaredOf(a - b) < 1e-10f;
        text.Append("positions=").Append(Blocks(merged.vertices, sources, m => m.vertices, near));
        text.Append(" normals=").Append(Blocks(merged.normals, sources, m => m.normals, near));
        text.Append(" tangents=").Append(Blocks(merged.tangents, sources, m => m.tangents, nearTangent));
        text.Append(" uv=").Append(Blocks(merged.uv, sources, m => m.uv, (a, b) => a == b));
        text.Append(" uv2=").Append(Blocks(merged.GetSecondUV(), sources, m => m.GetSecondUV(), (a, b) => a == b));
        text.Append(" colors=").Append(Blocks(merged.colors, sources, m => m.colors, (a, b) => a.Equals(b)));
        text.Append(" | ").Append(MeshText(merged));
        return text.ToString();
    }

    // A quad at x with normals, tangents, both coordinate sets and colours
    // that differ per vertex (shifted by shade).
    static Mesh FullQuad(float x, float shade)
    {
        Mesh mesh = MergeScenes.Quad(x, true);
        mesh.normals = new Vector3[] { new Vector3(0.0f, 0.0f, -1.0f), new Vector3(0.0f, 0.6f, -0.8f),
                                       new Vector3(0.6f, 0.0f, -0.8f), new Vector3(0.0f, -0.6f, -0.8f) };
        mesh.tangents = new Vector4[] { new Vector4(1.0f, 0.0f, 0.0f, 1.0f), new Vector4(1.0f, 0.0f, 0.0f, -1.0f),
                                        new Vector4(0.0f, 1.0f, 0.0f, 1.0f), new Vector4(0.0f, 0.0f, 1.0f, -1.0f) };
        mesh.uv = new Vector2[] { new Vector2(shade, 0.0f), new Vector2(1.0f, shade), new Vector2(0.0f, 1.0f),
                                  new Vector2(1.0f, 1.0f) };
        mesh.SetSecondUV(new Vector2[] { new Vector2(0.5f, shade), new Vector2(shade, 0.5f), new Vector2(0.1f, 0.2f),
                                         new Vector2(0.3f, 0.4f) });
        mesh.colors = new Color[] { new Color(shade, 0.0f, 0.0f, 1.0f), new Color(0.0f, shade, 0.0f, 1.0f),
                                    new Color(0.0f, 0.0f, shade, 1.0f), new Color(1.0f, 1.0f, 1.0f, shade) };
        return mesh;
    }

    static string Blocks<T>(T[] merged, Mesh[] sources, System.Func<Mesh, T[]> channel, System.Func<T, T, bool> same)
    {
        List<string> blocks = new List<string>();
        int offset = 0;
        foreach (Mesh source in sources)
        {
            T[] own = channel(source);
            int count = source.vertexCount;
            bool zero = true;
            bool fromSource = own.Length == count;
            for (int index = 0; index < count; ++index)
            {
                T value = merged[offset + index];
                zero = zero && value.Equals(default(T));
                fromSource = fromSource && same(value, own[index]);
            }
            blocks.Add(fromSource ? "source" : zero ? "zero" : "other");
            offset += count;
        }
        return string.Join(",", blocks.ToArray());
    }

    // A merger moved and turned, with a child piece moved, turned and scaled
    // unevenly: the largest distance of a merged position, normal or tangent
    // direction from the source's, transformed by hand into the merger's
    // space (position: child offset + child turn × (scale × point); normal:
    // child turn × (normal / scale), normalised).
    public static void MakeTransformedChild()
    {
        GameObject root = MergeScenes.Root();
        GameObject piece = MergeScenes.Piece("P1", root, TiltedMesh(), MergeScenes.Slots("A"));
        piece.transform.LocalPosition = new Vector3(0.5f, -1.0f, 2.0f);
        piece.transform.LocalRotation = Quaternion.FromEulerDegrees(new Vector3(20.0f, 40.0f, 10.0f));
        piece.transform.LocalScale = new Vector3(2.0f, 0.5f, 3.0f);
        MergeScenes.AddMerger(root);
    }

    static Mesh TiltedMesh()
    {
        Vector3[] points = { new Vector3(0.0f, 0.0f, 0.0f), new Vector3(1.0f, 0.2f, 0.0f), new Vector3(0.0f, 1.0f, 0.5f),
                             new Vector3(1.0f, 1.0f, -0.5f) };
        Mesh mesh = MergeScenes.MakeMesh(points, new string[] { "strip" }, new int[][] { new int[] { 0, 1, 2, 3 } });
        mesh.normals = new Vector3[] { new Vector3(0.0f, 0.0f, -1.0f), new Vector3(0.57735f, 0.57735f, 0.57735f),
                                       new Vector3(1.0f, 0.0f, 0.0f), new Vector3(0.0f, 0.8f, -0.6f) };
        mesh.tangents = new Vector4[] { new Vector4(1.0f, 0.0f, 0.0f, -1.0f), new Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                        new Vector4(0.0f, 0.0f, 1.0f, -1.0f), new Vector4(0.6f, 0.8f, 0.0f, 1.0f) };
        return mesh;
    }

    // "<largest position error> <largest normal error> <largest tangent
    // error> <tangent w kept>".
    public static string TransformedChildErrors()
    {
        GameObject root = BenchScene.Find("Merger");
        Transform piece = BenchScene.Find("P1").transform;
        Mesh source = piece.GetComponent<MeshFilter>().sharedMesh;
        Mesh merged = root.GetComponent<MeshFilter>().sharedMesh;
        Vector3 scale = piece.LocalScale;
        Quaternion turn = piece.LocalRotation;
        float positionError = 0.0f;
        float normalError = 0.0f;
        float tangentError = 0.0f;
        bool wKept = true;
        for (int index = 0; index < source.vertexCount; ++index)
        {
            Vector3 point = source.vertices[index];
            Vector3 expected = piece.LocalPosition +
                               turn * new Vector3(point.x * scale.x, point.y * scale.y, point.z * scale.z);
            positionError = ScalarMath.Maximum(positionError, (merged.vertices[index] - expected).Length);
            normalError = ScalarMath.Maximum(normalError,
                                             (merged.normals[index] - Normal(turn, source.normals[index], scale)).Length);
            Vector4 tangent = source.tangents[index];
            Vector4 mergedTangent = merged.tangents[index];
            Vector3 expectedTangent = Normal(turn, new Vector3(tangent.x, tangent.y, tangent.z), scale);
            tangentError = ScalarMath.Maximum(
                tangentError,
                (new Vector3(mergedTangent.x, mergedTangent.y, mergedTangent.z) - expectedTangent).Length);
            wKept = wKept && mergedTangent.w == tangent.w;
        }
        return BenchText.Of(positionError) + " " + BenchText.Of(normalError) + " " + BenchText.Of(tangentError) + " " +
               BenchText.Of(wKept);
    }

    static Vector3 Normal(Quaternion turn, Vector3 normal, Vector3 scale)
    {
        return (turn * new Vector3(normal.x / scale.x, normal.y / scale.y, normal.z / scale.z)).Normalized;
    }

    // Two parts of 40000 vertices each, strips over all of them, merged:
    // "<merged mesh> triangles=<count>".
    public static string MergeTooLarge()
    {
        MeshMergePart[] parts = new MeshMergePart[2];
        for (int index = 0; index < parts.Length; ++index)
        {
            parts[index].mesh = MergeBench.Strip(40000, index);
            parts[index].transform = Matrix4x4.Identity;
        }
        Mesh merged = MeshMergeTools.MergeParts(parts, true);
        return MeshText(merged) + " triangles=" + merged.triangles.Length;
    }
}

// The merging benchmark's groups: parts of 250 vertices (a strip over a grid
// of 2 × 125 points) with every channel, MergeParts on them beside the bare
// copy of the same channel arrays and strips into arrays of the merged size.
public static class MergeBench
{
    const int PartVertices = 250;

    static MeshMergePart[] parts;

    // A strip over vertexCount points (two rows), every channel set; layer
    // shifts it along z.
    public static Mesh Strip(int vertexCount, int layer)
    {
        Vector3[] points = new Vector3[vertexCount];
        Vector3[] normals = new Vector3[vertexCount];
        Vector4[] tangents = new Vector4[vertexCount];
        Vector2[] uvs = new Vector2[vertexCount];
        Color[] colors = new Color[vertexCount];
        int[] strip = new int[vertexCount];
        for (int index = 0; index < vertexCount; ++index)
        {
            points[index] = new Vector3(index / 2, index % 2, layer);
            normals[index] = new Vector3(0.0f, 0.0f, -1.0f);
            tangents[index] = new Vector4(1.0f, 0.0f, 0.0f, 1.0f);
            uvs[index] = new Vector2(index * 0.01f, index % 2);
            colors[index] = new Color(1.0f, 0.5f, 0.25f, 1.0f);
            strip[index] = index;
        }
        return NewMesh(points, normals, colors, uvs, uvs, tangents, strip);
    }

    // A mesh of the channels, assigned in the order MergeParts assigns them,
    // and the strip as sub-mesh 0.
    static Mesh NewMesh(Vector3[] positions, Vector3[] normals, Color[] colors, Vector2[] uvs, Vector2[] secondUVs,
                        Vector4[] tangents, int[] strip)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = positions;
        mesh.normals = normals;
        mesh.colors = colors;
        mesh.uv = uvs;
        mesh.SetSecondUV(secondUVs);
        mesh.tangents = tangents;
        mesh.SetTriangleStrip(strip, 0);
        return mesh;
    }

    // Parts making a group of vertexCount vertices (a multiple of 250), each
    // part moved, turned and scaled.
    public static void MakeGroup(int vertexCount)
    {
        parts = new MeshMergePart[vertexCount / PartVertices];
        Mesh mesh = Strip(PartVertices, 0);
        for (int index = 0; index < parts.Length; ++index)
        {
            parts[index].mesh = mesh;
            parts[index].transform =
                Matrix4x4.TRS(new Vector3(index, 0.0f, index * 0.5f),
                              Quaternion.FromEulerDegrees(new Vector3(0.0f, index * 7.0f, 0.0f)),
                              new Vector3(1.0f, 2.0f, 1.0f));
        }
    }

    // One merge; the mesh is destroyed at the end of the frame.
    public static int Merge()
    {
        Mesh merged = MeshMergeTools.MergeParts(parts, true);
        int count = merged.vertexCount;
        OrvexEngine.Object.Destroy(merged);
        return count;
    }

    // The same reads, bare copying loops into arrays of the merged size (no
    // transform, strips laid end to end) and mesh assignments as Merge,
    // without the merge's arithmetic.
    public static int BareCopy()
    {
        int vertexCount = 0;
        int indexCount = 0;
        foreach (MeshMergePart part in parts)
        {
            vertexCount += part.mesh.vertexCount;
            indexCount += part.mesh.GetTriangleStrip(part.subMeshIndex).Length;
        }
        Vector3[] positions = new Vector3[vertexCount];
        Vector3[] normals = new Vector3[vertexCount];
        Vector4[] tangents = new Vector4[vertexCount];
        Vector2[] uvs = new Vector2[vertexCount];
        Vector2[] secondUVs = new Vector2[vertexCount];
        Color[] colors = new Color[vertexCount];
        int[] strip = new int[indexCount];
        int offset = 0;
        int indexOffset = 0;
        foreach (MeshMergePart part in parts)
        {
            Mesh mesh = part.mesh;
            int count = mesh.vertexCount;
            Vector3[] ownPositions = mesh.vertices;
            for (int index = 0; index < count; ++index)
                positions[offset + index] = ownPositions[index];
            Vector3[] ownNormals = mesh.normals;
            for (int index = 0; index < count; ++index)
                normals[offset + index] = ownNormals[index];
            Vector4[] ownTangents = mesh.tangents;
            for (int index = 0; index < count; ++index)
                tangents[offset + index] = ownTangents[index];
            Vector2[] ownUVs = mesh.uv;
            for (int index = 0; index < count; ++index)
                uvs[offset + index] = ownUVs[index];
            Vector2[] ownSecondUVs = mesh.GetSecondUV();
            for (int index = 0; index < count; ++index)
                secondUVs[offset + index] = ownSecondUVs[index];
            Color[] ownColors = mesh.colors;
            for (int index = 0; index < count; ++index)
                colors[offset + index] = ownColors[index];
            int[] own = mesh.GetTriangleStrip(part.subMeshIndex);
            for (int index = 0; index < own.Length; ++index)
                strip[indexOffset + index] = own[index] + offset;
            indexOffset += own.Length;
            offset += count;
        }
        Mesh copy = NewMesh(positions, normals, colors, uvs, secondUVs, tangents, strip);
        int copied = copy.vertexCount;
        OrvexEngine.Object.Destroy(copy);
        return copied;
    }
}
