// Scripts for the tests of the Mesh and MeshFilter bindings: each check
// builds or edits meshes from C# and answers with "name=outcome" lines the
// test compares, or hands a mesh back for native inspection.
using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

public static class MeshChecks
{
    static string Outcome(BindingChecks.Call call) { return BindingChecks.Outcome(call); }

    static string Text(object value) { return value == null ? "null" : value.ToString(); }

    static Vector2 V2(float x, float y) { Vector2 v; v.x = x; v.y = y; return v; }
    static Vector3 V3(float x, float y, float z) { Vector3 v; v.x = x; v.y = y; v.z = z; return v; }
    static Vector4 V4(float x, float y, float z, float w) { Vector4 v; v.x = x; v.y = y; v.z = z; v.w = w; return v; }

    static BoneWeight Weight(int i)
    {
        object boxed = new BoneWeight();
        Type type = typeof(BoneWeight);
        BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
        type.GetField("m_Weight0", flags).SetValue(boxed, 0.5f);
        type.GetField("m_Weight1", flags).SetValue(boxed, 0.25f + i * 0.001f);
        type.GetField("m_BoneIndex0", flags).SetValue(boxed, i % 7);
        type.GetField("m_BoneIndex3", flags).SetValue(boxed, i);
        return (BoneWeight)boxed;
    }

    static Matrix4x4 Pose(int i)
    {
        Matrix4x4 m = new Matrix4x4();
        m.m00 = 1; m.m11 = 1; m.m22 = 1; m.m33 = 1;
        m.m03 = i; m.m13 = -i; m.m21 = 0.5f * i;
        return m;
    }

    static Vector3[] Positions(int count, float scale)
    {
        Vector3[] v = new Vector3[count];
        for (int i = 0; i < count; ++i)
            v[i] = V3(i * scale, (i % 17) * 0.5f, -i * 0.25f);
        return v;
    }

    static bool Same<T>(T[] a, T[] b)
    {
        if (a == null || b == null || a.Length != b.Length)
            return false;
        for (int i = 0; i < a.Length; ++i)
            if (!a[i].Equals(b[i]))
                return false;
        return true;
    }

    static bool SameColors(Color[] a, Color[] b)
    {
        if (a == null || b == null || a.Length != b.Length)
            return false;
        for (int i = 0; i < a.Length; ++i)
            if (Math.Abs(a[i].r - b[i].r) > 1e-6f || Math.Abs(a[i].g - b[i].g) > 1e-6f ||
                Math.Abs(a[i].b - b[i].b) > 1e-6f || Math.Abs(a[i].a - b[i].a) > 1e-6f)
                return false;
        return true;
    }

    static string Ints(int[] values)
    {
        if (values == null)
            return "null";
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < values.Length; ++i)
            text.Append(i == 0 ? "" : ",").Append(values[i]);
        return text.ToString();
    }

    // Every channel set from C# on a mesh of count vertices and read back.
    public static string RoundTrips(int count)
    {
        Mesh mesh = new Mesh();
        Vector3[] vertices = Positions(count, 0.125f);
        Vector3[] normals = new Vector3[count];
        Vector4[] tangents = new Vector4[count];
        Vector2[] uv = new Vector2[count];
        Vector2[] uv2 = new Vector2[count];
        Color[] colors = new Color[count];
        Color32[] colors32 = new Color32[count];
        BoneWeight[] weights = new BoneWeight[count];
        Matrix4x4[] poses = new Matrix4x4[5];
        for (int i = 0; i < count; ++i)
        {
            normals[i] = V3(0, i % 2, 1 - i % 2);
            tangents[i] = V4(1, 0, i * 0.5f, -1);
            uv[i] = V2(i / (float)count, 1 - i / (float)count);
            uv2[i] = V2(i * 0.75f, 3);
            colors[i] = new Color((i % 256) / 255f, ((i * 3) % 256) / 255f, 1, (255 - i % 256) / 255f);
            colors32[i] = new Color32((byte)i, (byte)(i * 5), 7, (byte)(255 - i));
            weights[i] = Weight(i);
        }
        for (int i = 0; i < poses.Length; ++i)
            poses[i] = Pose(i);

        StringBuilder lines = new StringBuilder();
        mesh.vertices = vertices;
        lines.Append("vertices=").Append(Same(mesh.vertices, vertices)).Append('\n');
        lines.Append("vertexCount=").Append(mesh.vertexCount).Append('\n');
        mesh.normals = normals;
        lines.Append("normals=").Append(Same(mesh.normals, normals)).Append('\n');
        mesh.tangents = tangents;
        lines.Append("tangents=").Append(Same(mesh.tangents, tangents)).Append('\n');
        mesh.uv = uv;
        lines.Append("uv=").Append(Same(mesh.uv, uv)).Append('\n');
        mesh.SetSecondUV(uv2);
        lines.Append("uv2=").Append(Same(mesh.GetSecondUV(), uv2) && Same(mesh.uv2, uv2)).Append('\n');
        mesh.colors = colors;
        lines.Append("colors=").Append(SameColors(mesh.colors, colors)).Append('\n');
        mesh.colors32 = colors32;
        lines.Append("colors32=").Append(Same(mesh.colors32, colors32)).Append('\n');
        mesh.boneWeights = weights;
        lines.Append("boneWeights=").Append(Same(mesh.boneWeights, weights)).Append('\n');
        mesh.bindposes = poses;
        lines.Append("bindposes=").Append(Same(mesh.bindposes, poses)).Append('\n');
        // The other channels kept their values through the later writes.
        lines.Append("kept=").Append(Same(mesh.vertices, vertices) && Same(mesh.uv, uv) && Same(mesh.normals, normals)).Append('\n');
        return lines.ToString();
    }

    // A mesh of six vertices with every channel and two list sub-meshes.
    public static Mesh Filled()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = Positions(6, 1);
        mesh.normals = Positions(6, 2);
        mesh.tangents = new Vector4[6];
        mesh.uv = new Vector2[6];
        mesh.uv2 = new Vector2[6];
        mesh.colors32 = new Color32[6];
        BoneWeight[] weights = new BoneWeight[6];
        for (int i = 0; i < 6; ++i)
            weights[i] = Weight(i);
        mesh.boneWeights = weights;
        mesh.subMeshCount = 2;
        mesh.SetTriangles(new int[] { 0, 1, 2 }, 0);
        mesh.SetTriangles(new int[] { 3, 4, 5 }, 1);
        return mesh;
    }

    // What a script can read of a mesh, for before/after comparisons.
    public static string Snapshot(Mesh mesh)
    {
        StringBuilder text = new StringBuilder();
        text.Append(mesh.vertexCount).Append('|').Append(mesh.subMeshCount).Append('|').Append(Ints(mesh.triangles));
        foreach (Vector3 v in mesh.vertices) text.Append('|').Append(v.x);
        foreach (Vector3 v in mesh.normals) text.Append('|').Append(v.y);
        text.Append("|t").Append(mesh.tangents.Length).Append("|u").Append(mesh.uv.Length).Append("|u").Append(mesh.uv2.Length);
        text.Append("|c").Append(mesh.colors32.Length).Append("|w").Append(mesh.boneWeights.Length);
        return text.ToString();
    }

    static Vector2[] Short2(int n) { return new Vector2[n]; }

    // Each refusal on a fresh filled mesh: "case=<unchanged>".
    public static string Refusals()
    {
        StringBuilder lines = new StringBuilder();
        Action<string, Action<Mesh>> run = (name, change) =>
        {
            Mesh mesh = Filled();
            string before = Snapshot(mesh);
            change(mesh);
            lines.Append(name).Append('=').Append(Snapshot(mesh) == before ? "unchanged" : "changed:" + Snapshot(mesh)).Append('\n');
        };
        run("normals", m => m.normals = new Vector3[5]);
        run("tangents", m => m.tangents = new Vector4[5]);
        run("uv", m => m.uv = Short2(5));
        run("uv2", m => m.uv2 = Short2(5));
        run("colors", m => m.colors = new Color[5]);
        run("colors32", m => m.colors32 = new Color32[5]);
        run("tooSmall", m => m.vertices = Positions(5, 1));
        run("boneWeights", m => m.boneWeights = new BoneWeight[5]);
        run("notMultipleOf3", m => m.SetTriangles(new int[] { 0, 1, 2, 3, 4 }, 0));
        run("beyondVertices", m => m.SetTriangles(new int[] { 0, 1, 6 }, 1));
        run("subMeshSet", m => m.SetTriangles(new int[] { 0, 1, 2 }, 2));
        run("subMeshStrip", m => m.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, -1));
        run("subMeshGet", m => { if (m.GetTriangles(2).Length != 0) throw new Exception("not empty"); });
        run("subMeshGetStrip", m => { if (m.GetTriangleStrip(5).Length != 0) throw new Exception("not empty"); });
        return lines.ToString();
    }

    // set_triangles with 5 indices: the mesh has one sub-mesh keeping its
    // previous indices.
    public static string FiveTriangleIndices()
    {
        Mesh mesh = Filled();
        mesh.triangles = new int[] { 0, 1, 2, 3, 4 };
        return mesh.subMeshCount + ":" + Ints(mesh.triangles);
    }

    // set_vertices on both sides of the binding's limit, on a live mesh.
    public static string VertexLimit(Mesh mesh, int count)
    {
        return Outcome(() => { mesh.vertices = new Vector3[count]; return mesh.vertexCount.ToString(); });
    }

    // A null array for each setter: like an empty one.
    public static string NullArrays()
    {
        StringBuilder lines = new StringBuilder();
        Action<string, Action<Mesh>, Func<Mesh, int>> run = (name, change, length) =>
        {
            Mesh mesh = Filled();
            string outcome = Outcome(() => { change(mesh); return length(mesh).ToString(); });
            lines.Append(name).Append('=').Append(outcome).Append('\n');
        };
        run("normals", m => m.normals = null, m => m.normals.Length);
        run("tangents", m => m.tangents = null, m => m.tangents.Length);
        run("uv", m => m.uv = null, m => m.uv.Length);
        run("uv2", m => m.uv2 = null, m => m.uv2.Length);
        run("colors", m => m.colors = null, m => m.colors.Length);
        run("colors32", m => m.colors32 = null, m => m.colors32.Length);
        run("boneWeights", m => m.boneWeights = null, m => m.boneWeights.Length);
        run("bindposes", m => m.bindposes = null, m => m.bindposes.Length);
        run("triangles", m => m.triangles = null, m => m.triangles.Length + 10 * m.subMeshCount);
        run("SetTriangles", m => m.SetTriangles(null, 1), m => m.GetTriangles(1).Length);
        run("SetTriangleStrip", m => m.SetTriangleStrip(null, 1), m => m.GetTriangleStrip(1).Length);
        run("SetTrianglesDontRebuildCollisionTriangles", m => m.SetTrianglesDontRebuildCollisionTriangles(null, false, 1),
            m => m.GetTriangles(1).Length);
        run("CombineMeshes", m => m.CombineMeshes(null), m => m.vertexCount);
        run("vertices", m => { m.triangles = null; m.vertices = null; }, m => m.vertices.Length);
        return lines.ToString();
    }

    // The getters of a new mesh: empty arrays, never null.
    public static string EmptyGetters()
    {
        Mesh mesh = new Mesh();
        return Ints(new int[] { mesh.vertices.Length, mesh.normals.Length, mesh.tangents.Length, mesh.uv.Length,
                                mesh.uv2.Length, mesh.colors.Length, mesh.colors32.Length, mesh.boneWeights.Length,
                                mesh.bindposes.Length, mesh.triangles.Length });
    }

    // Sub-mesh triangles: strips, lists and the replacement of several
    // sub-meshes by one.
    public static string Triangles()
    {
        StringBuilder lines = new StringBuilder();
        Mesh mesh = Filled();
        mesh.subMeshCount = 3;
        mesh.SetTriangleStrip(new int[] { 0, 1, 2, 3, 4 }, 2);
        lines.Append("strip=").Append(Ints(mesh.GetTriangleStrip(2))).Append('\n');
        lines.Append("stripAsList=").Append(Ints(mesh.GetTriangles(2))).Append('\n');
        lines.Append("listStrip=").Append(Ints(mesh.GetTriangleStrip(0))).Append('\n');
        lines.Append("all=").Append(Ints(mesh.triangles)).Append('\n');
        mesh.triangles = new int[] { 5, 4, 3, 2, 1, 0 };
        lines.Append("replaced=").Append(mesh.subMeshCount).Append(':').Append(Ints(mesh.GetTriangles(0))).Append('\n');
        mesh.SetTrianglesDontRebuildCollisionTriangles(new int[] { 1, 2, 3, 4 }, true, 0);
        lines.Append("dontRebuildStrip=").Append(Ints(mesh.GetTriangleStrip(0))).Append('\n');
        mesh.subMeshCount = 1;
        mesh.Clear();
        lines.Append("cleared=").Append(mesh.vertexCount).Append(':').Append(mesh.subMeshCount).Append(':')
            .Append(mesh.triangles.Length).Append(':').Append(mesh.boneWeights.Length).Append('\n');
        return lines.ToString();
    }

    public static void SetTriangles(Mesh mesh, bool rebuild)
    {
        if (rebuild)
            mesh.SetTriangles(new int[] { 2, 1, 0 }, 0);
        else
            mesh.SetTrianglesDontRebuildCollisionTriangles(new int[] { 2, 1, 0 }, false, 0);
    }

    // A flat quad in the XY plane facing -Z by its winding; its normals and
    // bounds after the vertices move.
    public static string NormalsAndBounds()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { V3(0, 0, 0), V3(0, 1, 0), V3(1, 1, 0), V3(1, 0, 0) };
        mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        mesh.RecalculateNormals();
        StringBuilder lines = new StringBuilder();
        foreach (Vector3 n in mesh.normals)
            lines.Append(n.x).Append(',').Append(n.y).Append(',').Append(n.z).Append(';');
        lines.Append('\n');
        Vector3[] moved = mesh.vertices;
        for (int i = 0; i < moved.Length; ++i)
            moved[i] = V3(moved[i].x * 4 + 2, moved[i].y * 2, 6);
        mesh.vertices = moved;
        mesh.bounds = new Bounds(V3(0, 0, 0), V3(0, 0, 0));
        mesh.RecalculateBounds();
        Bounds b = mesh.bounds;
        lines.Append(b.Center.x).Append(',').Append(b.Center.y).Append(',').Append(b.Center.z).Append(';')
            .Append(b.Extents.x).Append(',').Append(b.Extents.y).Append(',').Append(b.Extents.z);
        return lines.ToString();
    }

    public static void SetBounds(Mesh mesh, float x, float extent)
    {
        mesh.bounds = new Bounds(V3(x, 0, 0), V3(2 * extent, 2 * extent, 2 * extent));
    }

    public static Mesh NewMesh() { return new Mesh(); }

    // Combines a, a null mesh, the destroyed mesh and b into a new mesh.
    public static Mesh Combine(Mesh a, Mesh destroyed, Mesh b, bool merge)
    {
        CombineInstance[] items = new CombineInstance[4];
        items[0].mesh = a;
        items[0].transform = Pose(2);
        items[1].transform = Pose(3);
        items[2].mesh = destroyed;
        items[2].transform = Pose(4);
        items[3].mesh = b;
        items[3].subMeshIndex = 0;
        items[3].transform = Pose(5);
        Mesh output = new Mesh();
        output.CombineMeshes(items, merge);
        return output;
    }

    // mesh twice, sharedMesh after, then mesh = null.
    public static string FilterMeshes(MeshFilter filter, Mesh shared)
    {
        StringBuilder lines = new StringBuilder();
        filter.mesh = shared;
        lines.Append("shared=").Append(filter.sharedMesh == shared).Append('\n');
        Mesh copy = filter.mesh;
        lines.Append("copy=").Append(copy != shared).Append(',').Append(copy.name).Append('\n');
        lines.Append("again=").Append(filter.mesh == copy).Append('\n');
        lines.Append("sharedIsCopy=").Append(filter.sharedMesh == copy).Append('\n');
        filter.mesh = null;
        lines.Append("cleared=").Append(filter.sharedMesh == null).Append('\n');
        return lines.ToString();
    }

    // Every binding through a dead mesh and a dead filter: "binding=outcome".
    public static string DeadCalls(Mesh dead, MeshFilter deadFilter, Mesh live)
    {
        StringBuilder lines = new StringBuilder();
        Action<string, BindingChecks.Call> run = (name, call) => lines.Append(name).Append('=').Append(Outcome(call)).Append('\n');
        run("Clear", () => { dead.Clear(false); return null; });
        run("get_vertices", () => dead.vertices.Length.ToString());
        run("set_vertices", () => { dead.vertices = new Vector3[3]; return null; });
        run("get_normals", () => dead.normals.Length.ToString());
        run("set_normals", () => { dead.normals = null; return null; });
        run("get_tangents", () => dead.tangents.Length.ToString());
        run("set_tangents", () => { dead.tangents = null; return null; });
        run("get_uv", () => dead.uv.Length.ToString());
        run("set_uv", () => { dead.uv = null; return null; });
        run("get_uv2", () => dead.uv2.Length.ToString());
        run("set_uv2", () => { dead.uv2 = null; return null; });
        run("INTERNAL_get_bounds", () => dead.bounds.ToString());
        run("INTERNAL_set_bounds", () => { dead.bounds = new Bounds(); return null; });
        run("INTERNAL_CALL_RecalculateBounds", () => { dead.RecalculateBounds(); return null; });
        run("INTERNAL_CALL_RecalculateNormals", () => { dead.RecalculateNormals(); return null; });
        run("Optimize", () => { dead.Optimize(); return null; });
        run("get_colors", () => dead.colors.Length.ToString());
        run("set_colors", () => { dead.colors = null; return null; });
        run("get_colors32", () => dead.colors32.Length.ToString());
        run("set_colors32", () => { dead.colors32 = null; return null; });
        run("get_triangles", () => dead.triangles.Length.ToString());
        run("set_triangles", () => { dead.triangles = null; return null; });
        run("GetTriangles", () => dead.GetTriangles(0).Length.ToString());
        run("SetTriangles", () => { dead.SetTriangles(null, 0); return null; });
        run("SetTrianglesDontRebuildCollisionTriangles", () => { dead.SetTrianglesDontRebuildCollisionTriangles(null, false, 0); return null; });
        run("GetTriangleStrip", () => dead.GetTriangleStrip(0).Length.ToString());
        run("SetTriangleStrip", () => { dead.SetTriangleStrip(null, 0); return null; });
        run("get_vertexCount", () => dead.vertexCount.ToString());
        run("get_subMeshCount", () => dead.subMeshCount.ToString());
        run("set_subMeshCount", () => { dead.subMeshCount = 1; return null; });
        run("get_boneWeights", () => dead.boneWeights.Length.ToString());
        run("set_boneWeights", () => { dead.boneWeights = null; return null; });
        run("get_bindposes", () => dead.bindposes.Length.ToString());
        run("set_bindposes", () => { dead.bindposes = null; return null; });
        run("CombineMeshes", () => { dead.CombineMeshes(new CombineInstance[1]); return null; });
        run("MeshFilter.get_mesh", () => deadFilter.mesh.ToString());
        run("MeshFilter.set_mesh", () => { deadFilter.mesh = live; return null; });
        run("MeshFilter.get_sharedMesh", () => Text(deadFilter.sharedMesh));
        return lines.ToString();
    }
}

// The loops of the mesh binding benchmark: one array of vertices set and read
// count times, and an empty internal call taking the same array.
public static class MeshCallLoops
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern void EmptySetVertices(Mesh self, Vector3[] vertices);

    public static Vector3[] Vertices(int length)
    {
        Vector3[] vertices = new Vector3[length];
        for (int i = 0; i < length; ++i)
            vertices[i] = new Vector3(i * 0.001f, i * 0.002f, i * 0.003f);
        return vertices;
    }

    public static void SetVerticesCalls(Mesh mesh, Vector3[] vertices, int count)
    {
        for (int i = 0; i < count; ++i)
            mesh.vertices = vertices;
    }

    public static int GetVerticesCalls(Mesh mesh, int count)
    {
        int read = 0;
        for (int i = 0; i < count; ++i)
            read += mesh.vertices.Length;
        return read;
    }

    // What a read must pay in any case: a new array of the same length.
    public static int NewArrayCalls(Mesh mesh, int count)
    {
        int read = 0;
        for (int i = 0; i < count; ++i)
            read += new Vector3[10000].Length;
        return read;
    }

    public static void EmptyCalls(Mesh mesh, Vector3[] vertices, int count)
    {
        for (int i = 0; i < count; ++i)
            EmptySetVertices(mesh, vertices);
    }
}
