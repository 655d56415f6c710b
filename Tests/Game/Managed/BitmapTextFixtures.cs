// Fixtures of the bitmap text tests: a small font built in code, a text
// object that wakes when asked, its setters, and texts of what it laid out
// (the component's arrays and the mesh it uploaded).
using System;
using System.Text;
using OrvexEngine;

public static class BitmapTextChecks
{
    // The test font: a glyph table of 95 codes (up to the caret, 94), so
    // lower-case letters lie outside it and draw glyph 0; a line height of
    // 2; kerning pairs B A −1, then A B 0.5, then A B 7 (never used: only
    // the first match counts); 4 style variants when it has styles. Glyphs
    // (position min → max, advance, texture min → max):
    //   0       (0,0) → (1,1), 1,   (0,0) → (0.1,0.1)
    //   'A'     (0,0) → (2,2), 2,   (0.1,0) → (0.2,0.5)
    //   'B'     (0,−1) → (3,2), 3,  (0.2,0) → (0.3,0.5)
    //   '^'     (0,0) → (1,2), 1,   (0.9,0) → (1,0.5)
    //   others  (0,0) → (0.5,0.5), 0.5, (0.5,0.5) → (0.6,0.6)
    // Style corners of every glyph, in vertex order: (0,0) (0.25,0) (0,1)
    // (0.25,1).
    public static BitmapFont MakeFont(string objectName, bool hasStyles)
    {
        BitmapFont font = BenchScene.Make(objectName).AddComponentOfType(typeof(BitmapFont)) as BitmapFont;
        BitmapGlyph filler = Glyph(0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.6f);
        font.glyphs = new BitmapGlyph[95];
        for (int code = 0; code < font.glyphs.Length; ++code)
            font.glyphs[code] = filler;
        font.glyphs[0] = Glyph(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.1f);
        font.glyphs['A'] = Glyph(0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 0.1f, 0.0f, 0.2f, 0.5f);
        font.glyphs['B'] = Glyph(0.0f, -1.0f, 3.0f, 2.0f, 3.0f, 0.2f, 0.0f, 0.3f, 0.5f);
        font.glyphs['^'] = Glyph(0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 0.9f, 0.0f, 1.0f, 0.5f);
        font.kerningPairs = new KerningPair[] { Pair('B', 'A', -1.0f), Pair('A', 'B', 0.5f), Pair('A', 'B', 7.0f) };
        font.lineHeight = 2.0f;
        font.hasStyles = hasStyles;
        font.styleCount = hasStyles ? 4 : 1;
        return font;
    }

    static BitmapGlyph Glyph(float left, float bottom, float right, float top, float advance, float u0, float v0,
                             float u1, float v1)
    {
        BitmapGlyph glyph = new BitmapGlyph();
        glyph.positionMin = new Vector3(left, bottom, 9.0f);
        glyph.positionMax = new Vector3(right, top, 9.0f);
        glyph.uvMin = new Vector3(u0, v0, 9.0f);
        glyph.uvMax = new Vector3(u1, v1, 9.0f);
        glyph.advance = advance;
        glyph.styleCorners = new Vector2[] {
            new Vector2(0.0f, 0.0f), new Vector2(0.25f, 0.0f), new Vector2(0.0f, 1.0f), new Vector2(0.25f, 1.0f),
        };
        return glyph;
    }

    static KerningPair Pair(char first, char second, float amount)
    {
        KerningPair pair = new KerningPair();
        pair.first = first;
        pair.second = second;
        pair.amount = amount;
        return pair;
    }

    static BitmapText label;
    static Vector3[] keptVertices;

    // An inactive object with a mesh filter, a mesh renderer and a bitmap
    // text of the font (none when font is false), the capacity and the text.
    public static BitmapText MakeLabel(string name, BitmapFont font, int maxCharacters, string text)
    {
        GameObject made = BenchScene.MakeInactive(name);
        made.AddComponentOfType(typeof(MeshFilter));
        made.AddComponent("MeshRenderer");
        BitmapText component = made.AddComponentOfType(typeof(BitmapText)) as BitmapText;
        component.font = font;
        component.maxCharacters = maxCharacters;
        component.text = text;
        return component;
    }

    // A text of the test font (with or without styles), awake, showing the
    // text.
    public static void Make(bool styledFont, int maxCharacters, string text)
    {
        label = MakeLabel("Label", MakeFont("Font", styledFont), maxCharacters, text);
        label.gameObject.active = true;
    }

    // A text without a font, awake.
    public static void MakeWithoutFont(string text)
    {
        label = MakeLabel("Label", null, 16, text);
        label.gameObject.active = true;
    }

    // A text of the test font that has not woken (no mesh).
    public static void MakeAsleep(string text) { label = MakeLabel("Label", MakeFont("Font", false), 16, text); }

    // Setters: each only marks its flags.
    public static void SetText(string text) { label.Text = text; }
    public static void SetAnchor(int anchor) { label.Anchor = (TextAnchorPoint)anchor; }
    public static void SetScale(Vector3 scale) { label.Scale = scale; }
    public static void SetKerning(bool on) { label.UseKerning = on; }
    public static void SetStyleCodes(bool on) { label.UseStyleCodes = on; }
    public static void SetMaxCharacters(int count) { label.MaxCharacters = count; }
    public static void SetFont(bool styled) { label.Font = MakeFont("Other Font", styled); }
    public static void SetNoFont() { label.Font = null; }

    // The font's glyph table emptied, or its slot of 'A' emptied.
    public static void EmptyGlyphs(bool whole)
    {
        if (whole)
            label.font.glyphs = new BitmapGlyph[0];
        else
            label.font.glyphs['A'] = null;
        label.Text = label.text;
    }

    // The capacity set on the field, past the setter and its flag.
    public static void SetCapacityField(int count) { label.maxCharacters = count; }

    public static void SetSpacing(float letter, float line)
    {
        label.letterSpacing = letter;
        label.lineSpacing = line;
        label.Text = label.text;
    }

    public static void SetColors(Color first, Color second, bool gradient)
    {
        label.Color = first;
        label.SecondColor = second;
        label.UseGradient = gradient;
    }

    // The stored style index after the setter.
    public static int SetStyleIndex(int index)
    {
        label.StyleIndex = index;
        return label.styleIndex;
    }

    public static int Dirty() { return label.dirty; }

    public static void Commit() { label.Commit(); }

    public static void Rebuild(bool reallocate) { label.Rebuild(reallocate); }

    // Keeps the current arrays, to tell later whether they were replaced.
    public static void KeepArrays() { keptVertices = label.vertices; }

    public static bool SameArrays() { return object.ReferenceEquals(keptVertices, label.vertices); }

    // Puts (9, 9, 9) into every vertex of the mesh (not of the arrays), to
    // tell later whether positions were uploaded.
    public static void MarkMeshVertices()
    {
        Vector3[] marked = new Vector3[label.vertices.Length];
        for (int index = 0; index < marked.Length; ++index)
            marked[index] = new Vector3(9.0f, 9.0f, 9.0f);
        label.mesh.vertices = marked;
    }

    // "<left>,<bottom>..<right>,<top>" of each quad's vertices 0 and 3
    // (corners as the layout wrote them), quads separated by spaces; the
    // first count quads.
    public static string Boxes(int count)
    {
        StringBuilder text = new StringBuilder();
        for (int quad = 0; quad < count; ++quad)
        {
            Vector3 low = label.vertices[4 * quad];
            Vector3 high = label.vertices[4 * quad + 3];
            text.Append(quad == 0 ? "" : " ")
                .Append(BenchSprites.Number(low.x)).Append(',').Append(BenchSprites.Number(low.y)).Append("..")
                .Append(BenchSprites.Number(high.x)).Append(',').Append(BenchSprites.Number(high.y));
        }
        return text.ToString();
    }

    // The u of texture coordinate 0 of the first count quads (which glyph
    // each shows).
    public static string GlyphUs(int count)
    {
        StringBuilder text = new StringBuilder();
        for (int quad = 0; quad < count; ++quad)
            text.Append(quad == 0 ? "" : " ").Append(BenchSprites.Number(label.uvs[4 * quad].x));
        return text.ToString();
    }

    // The u of style coordinate 0 of the first count quads (the style
    // offset each was drawn with); "none" without style coordinates.
    public static string StyleUs(int count)
    {
        if (label.styleUvs == null)
            return "none";
        StringBuilder text = new StringBuilder();
        for (int quad = 0; quad < count; ++quad)
            text.Append(quad == 0 ? "" : " ").Append(BenchSprites.Number(label.styleUvs[4 * quad].x));
        return text.ToString();
    }

    // "<drawn quads> | <measured size> | <counted> <counted in all>": drawn
    // quads are those not collapsed at the origin.
    public static string Summary()
    {
        int drawn = 0;
        for (int quad = 0; 4 * quad < label.vertices.Length; ++quad)
        {
            bool collapsed = true;
            for (int corner = 0; corner < 4; ++corner)
                collapsed = collapsed && label.vertices[4 * quad + corner] == Vector3.Zero;
            drawn += collapsed ? 0 : 1;
        }
        Vector2 size = label.Measure();
        return drawn + " | " + BenchSprites.Number(size.x) + "," + BenchSprites.Number(size.y) + " | " +
               label.CountCharacters() + " " + label.CountAllCharacters();
    }

    // Quad index's four vertices, texture coordinates, style coordinates (if
    // any) and colours, one set per line.
    public static string Quad(int index)
    {
        Vector3[] vertices = new Vector3[4];
        Vector2[] uvs = new Vector2[4];
        Vector2[] styleUvs = new Vector2[4];
        Color[] colors = new Color[4];
        Array.Copy(label.vertices, 4 * index, vertices, 0, 4);
        Array.Copy(label.uvs, 4 * index, uvs, 0, 4);
        Array.Copy(label.colors, 4 * index, colors, 0, 4);
        if (label.styleUvs != null)
            Array.Copy(label.styleUvs, 4 * index, styleUvs, 0, 4);
        return BenchSprites.Points(vertices) + "\n" + BenchSprites.Points(uvs) + "\n" +
               (label.styleUvs != null ? BenchSprites.Points(styleUvs) : "none") + "\n" + BenchSprites.Colors(colors);
    }

    // The triangles of the first count quads in the mesh.
    public static string Triangles(int count)
    {
        int[] triangles = label.mesh.triangles;
        int[] first = new int[ScalarMath.Minimum(6 * count, triangles.Length)];
        Array.Copy(triangles, first, first.Length);
        return BenchSprites.Indices(first);
    }

    // What the mesh holds against the component's arrays: "<vertices> <uv>
    // <uv2> <colours>", each "same", "differs" or "none", then the vertex
    // count.
    public static string MeshState()
    {
        Mesh mesh = label.mesh;
        if (!mesh)
            return "no mesh";
        return Compare(BenchSprites.Points(mesh.vertices), BenchSprites.Points(label.vertices)) + " " +
               Compare(BenchSprites.Points(mesh.uv), BenchSprites.Points(label.uvs)) + " " +
               Compare(BenchSprites.Points(mesh.GetSecondUV()), BenchSprites.Points(label.styleUvs)) + " " +
               Compare(BenchSprites.Colors(mesh.colors), BenchSprites.Colors(label.colors)) + " " +
               mesh.vertexCount;
    }

    public static string MeshBounds() { return BenchSprites.Box(label.mesh.bounds); }

    static string Compare(string shown, string kept)
    {
        if (shown.Length == 0 && kept.Length == 0)
            return "none";
        return shown == kept ? "same" : "differs";
    }

    // "<arrays> <dirty>": whether the component has arrays, and its flags.
    public static string State()
    {
        return (label.vertices != null ? label.vertices.Length + " vertices" : "no arrays") + " dirty " + label.dirty +
               (label.mesh ? " mesh " + label.mesh.vertexCount : " no mesh");
    }

    // A text of the styled font with fitToScreen at depth z and the scale,
    // awake in a scene of the camera (ShapeMeshChecks' kinds) with or
    // without a screen scale; the scale it got.
    public static string Fit(int cameraKind, bool screenScale, float z, Vector3 scale)
    {
        Vector3 cameraPosition = new Vector3(0.0f, 0.0f, -10.0f);
        if (cameraKind == ShapeMeshChecks.Orthographic)
            BenchSprites.MakeOrthographicCamera("Main Camera", cameraPosition, 5.0f, true);
        if (cameraKind == ShapeMeshChecks.Perspective)
            BenchSprites.MakePerspectiveCamera("Main Camera", cameraPosition, 60.0f, true);
        if (screenScale)
            BenchScene.Make("Screen Scale").AddComponentOfType(typeof(ScreenScale));
        label = MakeLabel("Label", MakeFont("Font", false), 4, "A");
        label.transform.Position = new Vector3(0.0f, 0.0f, z);
        label.scale = scale;
        label.fitToScreen = true;
        label.gameObject.active = true;
        return BenchSprites.Points(new Vector3[] { label.scale });
    }
}

// The bitmap text benchmark's work: commits of a text of n characters of the
// test font after a text change, after a colour change, and full rebuilds;
// beside the bare loops of the same array filling and mesh uploads (every
// quad the same glyph: no measuring, no anchoring, no style codes or
// kerning).
public static class BitmapTextBench
{
    static BitmapText label;
    static readonly string[] texts = new string[2];
    static readonly Color[] tints = { Color.White, new Color(1.0f, 0.5f, 0.25f, 1.0f) };
    static Mesh bareMesh;
    static Vector3[] bareVertices;
    static Vector2[] bareUvs;
    static Color[] bareColors;

    // A text of n characters (a line of 'A's or of 'B's), awake, and the
    // bare loops' mesh and arrays for n quads.
    public static void MakeScene(int characters)
    {
        BitmapFont font = BitmapTextChecks.MakeFont("Bench Font", false);
        label = BitmapTextChecks.MakeLabel("Bench Label", font, characters, "");
        label.gameObject.active = true;
        texts[0] = new string('A', characters);
        texts[1] = new string('B', characters);
        label.Text = texts[0];
        label.Commit();
        bareMesh = new Mesh();
        bareVertices = new Vector3[4 * characters];
        bareUvs = new Vector2[4 * characters];
        bareColors = new Color[4 * characters];
        BareRebuild(1);
    }

    public static void CommitText(int repetitions)
    {
        for (int round = 0; round < repetitions; ++round)
        {
            label.Text = texts[round & 1];
            label.Commit();
        }
    }

    public static void CommitColor(int repetitions)
    {
        for (int round = 0; round < repetitions; ++round)
        {
            label.Color = tints[round & 1];
            label.Commit();
        }
    }

    public static void FullRebuild(int repetitions)
    {
        for (int round = 0; round < repetitions; ++round)
            label.Rebuild(true);
    }

    // Positions and texture coordinates of every quad, uploaded with the
    // bounds.
    public static void BareText(int repetitions)
    {
        for (int round = 0; round < repetitions; ++round)
        {
            FillQuads(round & 1);
            bareMesh.vertices = bareVertices;
            bareMesh.uv = bareUvs;
            bareMesh.RecalculateBounds();
        }
    }

    public static void BareColor(int repetitions)
    {
        for (int round = 0; round < repetitions; ++round)
        {
            FillColors(tints[round & 1]);
            bareMesh.colors = bareColors;
        }
    }

    // New arrays and triangles, the mesh cleared and filled.
    public static void BareRebuild(int repetitions)
    {
        int quads = bareVertices.Length / 4;
        for (int round = 0; round < repetitions; ++round)
        {
            bareVertices = new Vector3[4 * quads];
            bareUvs = new Vector2[4 * quads];
            bareColors = new Color[4 * quads];
            int[] triangles = new int[6 * quads];
            FillQuads(0);
            FillColors(tints[0]);
            for (int quad = 0; quad < quads; ++quad)
            {
                int corner = 4 * quad;
                triangles[6 * quad] = corner;
                triangles[6 * quad + 1] = corner + 1;
                triangles[6 * quad + 2] = corner + 3;
                triangles[6 * quad + 3] = corner + 2;
                triangles[6 * quad + 4] = corner;
                triangles[6 * quad + 5] = corner + 3;
            }
            bareMesh.Clear();
            bareMesh.vertices = bareVertices;
            bareMesh.uv = bareUvs;
            bareMesh.triangles = triangles;
            bareMesh.colors = bareColors;
            bareMesh.RecalculateBounds();
        }
    }

    // Quads of glyph 'A' (variant 0) or 'B' (1) in a row.
    static void FillQuads(int variant)
    {
        float width = variant == 0 ? 2.0f : 3.0f;
        float u = variant == 0 ? 0.1f : 0.2f;
        for (int quad = 0; 4 * quad < bareVertices.Length; ++quad)
        {
            int corner = 4 * quad;
            float left = quad * width;
            bareVertices[corner] = new Vector3(left, 0.0f, 0.0f);
            bareVertices[corner + 1] = new Vector3(left + width, 0.0f, 0.0f);
            bareVertices[corner + 2] = new Vector3(left, 2.0f, 0.0f);
            bareVertices[corner + 3] = new Vector3(left + width, 2.0f, 0.0f);
            bareUvs[corner] = new Vector2(u, 0.0f);
            bareUvs[corner + 1] = new Vector2(u + 0.1f, 0.0f);
            bareUvs[corner + 2] = new Vector2(u, 0.5f);
            bareUvs[corner + 3] = new Vector2(u + 0.1f, 0.5f);
        }
    }

    static void FillColors(Color color)
    {
        for (int index = 0; index < bareColors.Length; ++index)
            bareColors[index] = color;
    }
}
