// Sprites built in code, shared by the tests of the game's sprite layer
// (shape meshes, sprite clips, bitmap text): shape sets of quad and polygon
// entries, sprite objects that wake when asked, the bench data's sprite
// material, and texts of mesh data for the tests to compare.
using System;
using System.Globalization;
using System.Text;
using OrvexEngine;

public static class BenchSprites
{
    // The resource path of the bench data's sprite material: the built-in
    // "Particles/Alpha Blended" shader (texture × vertex colour, alpha
    // blended) over the sprite sheet, a 32 × 16 texture with point sampling.
    // Its left half (u 0 to 0.5) is a panel of 16 × 16 texels: a dark
    // outline, 4-texel borders (gold, red corners) around a blue-green
    // gradient; its right half (u 0.5 to 1) is a white "F" with a green mark
    // at its upper left on a clear ground.
    public const string MaterialPath = "sprites/sprite material";

    // The texture rectangles of the sheet's two halves.
    public static readonly Rect PanelTexels = new Rect(0.0f, 0.0f, 0.5f, 1.0f);
    public static readonly Rect LetterTexels = new Rect(0.5f, 0.0f, 0.5f, 1.0f);

    public static Material SpriteMaterial()
    {
        OrvexEngine.Object[] found = Resources.LoadAll(MaterialPath, typeof(Material));
        return found.Length > 0 ? found[0] as Material : null;
    }

    // A quad entry in the order a nine-slice panel reads its corners: the
    // origin (x, y), the end of the first edge (+width along x), the end of
    // the second edge (+height along y), the far corner; texture
    // coordinates spanning the rectangle in the same order; its box as
    // bounds and secondBounds; the default triangles.
    public static ShapeEntry Quad(string name, float x, float y, float width, float height, Rect texels)
    {
        ShapeEntry entry = new ShapeEntry();
        entry.name = name;
        entry.vertices = new Vector3[] {
            new Vector3(x, y, 0.0f),
            new Vector3(x + width, y, 0.0f),
            new Vector3(x, y + height, 0.0f),
            new Vector3(x + width, y + height, 0.0f),
        };
        entry.uvs = new Vector2[] {
            new Vector2(texels.X, texels.Y),
            new Vector2(texels.X + texels.Width, texels.Y),
            new Vector2(texels.X, texels.Y + texels.Height),
            new Vector2(texels.X + texels.Width, texels.Y + texels.Height),
        };
        entry.bounds = BoxOf(entry.vertices);
        entry.secondBounds = BoxOf(entry.vertices);
        return entry;
    }

    // An entry of the vertices and triangles, texture coordinates the
    // vertices' x and y, its box as bounds.
    public static ShapeEntry Polygon(string name, Vector3[] vertices, int[] triangles)
    {
        ShapeEntry entry = new ShapeEntry();
        entry.name = name;
        entry.vertices = vertices;
        entry.triangles = triangles;
        entry.uvs = new Vector2[vertices.Length];
        for (int index = 0; index < vertices.Length; ++index)
            entry.uvs[index] = new Vector2(vertices[index].x, vertices[index].y);
        entry.bounds = BoxOf(vertices);
        entry.secondBounds = BoxOf(vertices);
        return entry;
    }

    // Six vertices around the origin (1 across on either side of it), four
    // triangles facing the camera.
    public static ShapeEntry Hexagon()
    {
        Vector3[] vertices = {
            new Vector3(-1.0f, 0.0f, 0.0f), new Vector3(-0.5f, 1.0f, 0.0f), new Vector3(0.5f, 1.0f, 0.0f),
            new Vector3(1.0f, 0.0f, 0.0f),  new Vector3(0.5f, -1.0f, 0.0f), new Vector3(-0.5f, -1.0f, 0.0f),
        };
        return Polygon("hexagon", vertices, new int[] { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5 });
    }

    // (centre, size) of the points' box.
    public static Vector3[] BoxOf(Vector3[] points)
    {
        Vector3 low = points[0];
        Vector3 high = points[0];
        foreach (Vector3 point in points)
        {
            low = new Vector3(ScalarMath.Minimum(low.x, point.x), ScalarMath.Minimum(low.y, point.y),
                              ScalarMath.Minimum(low.z, point.z));
            high = new Vector3(ScalarMath.Maximum(high.x, point.x), ScalarMath.Maximum(high.y, point.y),
                               ScalarMath.Maximum(high.z, point.z));
        }
        return new Vector3[] { (low + high) * 0.5f, high - low };
    }

    // A shape set of the entries on an object of its own (made through
    // BenchScene, so Clear removes it).
    public static ShapeSet MakeSet(string objectName, params ShapeEntry[] entries)
    {
        ShapeSet set = BenchScene.Make(objectName).AddComponentOfType(typeof(ShapeSet)) as ShapeSet;
        set.entries = entries;
        return set;
    }

    // An inactive sprite object at the point: a mesh filter, a mesh renderer
    // and a shape mesh of the type showing the set's first entry. Set its
    // fields as a scene would, then Wake it.
    public static T MakeSprite<T>(string name, ShapeSet set, Vector3 position) where T : ShapeMesh
    {
        GameObject sprite = BenchScene.MakeInactive(name);
        sprite.transform.Position = position;
        sprite.AddComponentOfType(typeof(MeshFilter));
        sprite.AddComponent("MeshRenderer");
        T mesh = sprite.AddComponentOfType(typeof(T)) as T;
        mesh.shapeSet = set;
        return mesh;
    }

    // Cameras looking along +z from the position, the first one made with
    // main tagged as the main camera: orthographic of the half height, or
    // perspective of the vertical field of view in degrees.
    public static Camera MakeOrthographicCamera(string name, Vector3 position, float halfHeight, bool main)
    {
        Camera camera = BenchScene.MakeCamera(name, position, 0.0f, main);
        camera.orthographic = true;
        BenchHooks.SetOrthographicSize(camera, halfHeight);
        return camera;
    }

    public static Camera MakePerspectiveCamera(string name, Vector3 position, float fieldOfView, bool main)
    {
        Camera camera = BenchScene.MakeCamera(name, position, 0.0f, main);
        camera.orthographic = false;
        BenchHooks.SetFieldOfView(camera, fieldOfView);
        return camera;
    }

    // An inactive animated sprite showing the set's first entry, with a
    // library of looping one-frame clips of the names (each showing that
    // entry). Wake it after setting its fields.
    public static AnimatedShapeMesh MakeLookSprite(string name, ShapeSet set, params string[] clipNames)
    {
        AnimatedShapeMesh sprite = MakeSprite<AnimatedShapeMesh>(name, set, Vector3.Zero);
        SpriteClipLibrary library = sprite.gameObject.AddComponentOfType<SpriteClipLibrary>();
        library.clips = new SpriteClip[clipNames.Length];
        for (int index = 0; index < clipNames.Length; ++index)
        {
            SpriteClip clip = new SpriteClip();
            clip.name = clipNames[index];
            clip.framesPerSecond = 15.0f;
            clip.wrapMode = SpriteClipWrap.Loop;
            SpriteClipFrame frame = new SpriteClipFrame();
            frame.shapeSet = set;
            clip.frames = new SpriteClipFrame[] { frame };
            library.clips[index] = clip;
        }
        sprite.clipLibrary = library;
        return sprite;
    }

    // Activates the sprite's object: its components wake now, and start
    // before the next frame's updates.
    public static void Wake(ShapeMesh mesh) { mesh.gameObject.active = true; }

    // The mesh the sprite's filter shows.
    public static Mesh ShownMesh(ShapeMesh mesh)
    {
        MeshFilter filter = mesh.GetComponent(typeof(MeshFilter)) as MeshFilter;
        return filter ? filter.sharedMesh : null;
    }

    // Texts of mesh data: numbers to four decimals without trailing zeros
    // (negative zero as 0), components separated by commas, elements by
    // spaces.
    public static string Number(float value)
    {
        return (value + 0.0f).ToString("0.####", CultureInfo.InvariantCulture);
    }

    public static string Points(Vector3[] points)
    {
        StringBuilder text = new StringBuilder();
        foreach (Vector3 point in points ?? new Vector3[0])
            text.Append(text.Length == 0 ? "" : " ")
                .Append(Number(point.x)).Append(',').Append(Number(point.y)).Append(',').Append(Number(point.z));
        return text.ToString();
    }

    public static string Points(Vector2[] points)
    {
        StringBuilder text = new StringBuilder();
        foreach (Vector2 point in points ?? new Vector2[0])
            text.Append(text.Length == 0 ? "" : " ").Append(Number(point.x)).Append(',').Append(Number(point.y));
        return text.ToString();
    }

    public static string Colors(Color[] colors)
    {
        StringBuilder text = new StringBuilder();
        foreach (Color color in colors ?? new Color[0])
            text.Append(text.Length == 0 ? "" : " ")
                .Append(Number(color.r)).Append(',').Append(Number(color.g)).Append(',')
                .Append(Number(color.b)).Append(',').Append(Number(color.a));
        return text.ToString();
    }

    public static string Indices(int[] indices)
    {
        StringBuilder text = new StringBuilder();
        foreach (int index in indices ?? new int[0])
            text.Append(text.Length == 0 ? "" : " ").Append(index);
        return text.ToString();
    }

    // "centre size" of a box.
    public static string Box(Bounds box)
    {
        return Points(new Vector3[] { box.Center, box.Extents * 2.0f });
    }
}
