using System;
using OrvexEngine;

// A text drawn as a mesh of textured quads, one per visible character, from
// a bitmap font's glyph table: laid out in lines (a line feed breaks them)
// around a nine-point anchor, with per-character spacing, optional kerning,
// an optional two-colour vertical gradient and optional inline style codes.
//
// The mesh holds a fixed number of quads (maxCharacters): changing the text
// reuses the arrays and collapses the unused quads at the origin. Setters only
// mark what changed (dirty: 1 geometry, 2 colours, 4 capacity); nothing is
// redrawn until Commit or Rebuild, so an owner sets several values and pays
// once. Callers set Text and then Commit, or Rebuild (true).
//
// Style codes (with useStyleCodes and a font that hasStyles): a caret and a
// character d other than a caret select style variant d − '0' for the
// characters that follow and draw nothing; two carets draw one caret; a
// caret that ends the text is drawn. Texts count, measure and draw at most
// maxCharacters visible characters; the rest of the text is ignored.
public class BitmapText : MonoBehaviour
{
    // The dirty flags.
    public const int GeometryFlag = 1;
    public const int ColorFlag = 2;
    public const int CapacityFlag = 4;

    const char LineBreak = '\n';
    const char StyleCaret = '^';

    // What one step through the text is (ReadStep).
    const int LineStep = 0;
    const int StyleStep = 1;
    const int GlyphStep = 2;

    // The font drawn with.
    public BitmapFont font;
    // The text; a line feed breaks lines.
    public string text = "";
    // Four per quad, at the glyph's corners (min x, min y), (max x, min y),
    // (min x, max y), (max x, max y). Made by a capacity rebuild.
    [NonSerialized] public Vector3[] vertices;
    [NonSerialized] public Vector2[] uvs;
    // Only when the font had styles at the last capacity rebuild.
    [NonSerialized] public Vector2[] styleUvs;
    [NonSerialized] public Color[] colors;
    // Made when the component wakes; none before.
    [NonSerialized] public Mesh mesh;
    [NonSerialized] public MeshFilter meshFilter;
    // The colour of vertices 0 and 1 (the glyph's positionMin row) of every
    // quad.
    public Color color = Color.White;
    // The colour of vertices 2 and 3 while useGradient is set.
    public Color secondColor = Color.White;
    public bool useGradient;
    // The style variant at the start of the text, below the font's style
    // count.
    public int styleIndex;
    public TextAnchorPoint anchor = TextAnchorPoint.LowerLeft;
    // Font units to object units per axis: x for advances, y for lines.
    public Vector3 scale = Vector3.One;
    public bool useKerning;
    // The quad capacity: characters beyond it are not drawn.
    public int maxCharacters = 16;
    public bool useStyleCodes;
    // When it wakes, the scale becomes the screen's half height at the
    // object's depth (FitToScreen).
    public bool fitToScreen;
    // Added to every advance, in font units.
    public float letterSpacing;
    // Added to the font's lineHeight, in font units.
    public float lineSpacing;
    // What the next Commit must redo (the flags above).
    [NonSerialized] public int dirty = CapacityFlag;

    public BitmapFont Font
    {
        get { return font; }
        set
        {
            font = value;
            dirty |= GeometryFlag;
            // Style coordinates exist only for a font with styles: a font
            // that differs in that from the arrays' needs new arrays.
            if (value && vertices != null && value.hasStyles != (styleUvs != null))
                dirty |= CapacityFlag;
        }
    }

    public string Text
    {
        get { return text; }
        set
        {
            text = value;
            dirty |= GeometryFlag;
        }
    }

    public Color Color
    {
        get { return color; }
        set
        {
            color = value;
            dirty |= ColorFlag;
        }
    }

    public Color SecondColor
    {
        get { return secondColor; }
        set
        {
            secondColor = value;
            dirty |= ColorFlag;
        }
    }

    public bool UseGradient
    {
        get { return useGradient; }
        set
        {
            useGradient = value;
            dirty |= ColorFlag;
        }
    }

    // Stored modulo the font's style count (1 without a font), as a value
    // from 0 up to the count: −1 selects the last variant.
    public int StyleIndex
    {
        get { return styleIndex; }
        set
        {
            int count = StyleVariants();
            int variant = value % count;
            styleIndex = variant < 0 ? variant + count : variant;
            dirty |= GeometryFlag;
        }
    }

    public TextAnchorPoint Anchor
    {
        get { return anchor; }
        set
        {
            anchor = value;
            dirty |= GeometryFlag;
        }
    }

    public Vector3 Scale
    {
        get { return scale; }
        set
        {
            scale = value;
            dirty |= GeometryFlag;
        }
    }

    public bool UseKerning
    {
        get { return useKerning; }
        set
        {
            useKerning = value;
            dirty |= GeometryFlag;
        }
    }

    // Takes effect through a capacity rebuild (Commit or Rebuild).
    public int MaxCharacters
    {
        get { return maxCharacters; }
        set
        {
            maxCharacters = value;
            dirty |= CapacityFlag;
        }
    }

    public bool UseStyleCodes
    {
        get { return useStyleCodes; }
        set
        {
            useStyleCodes = value;
            dirty |= GeometryFlag;
        }
    }

    // Runs before any other component's Start, which may set and commit
    // text.
    void Awake()
    {
        if (fitToScreen)
            FitToScreen();
        meshFilter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        mesh = new Mesh();
        if (meshFilter)
            meshFilter.mesh = mesh;
        FullRebuild();
    }

    // Applies the dirty flags: a capacity change rebuilds everything; a
    // geometry change lays the text out again into the same arrays (the
    // unused quads collapsed at the origin) and uploads positions, texture
    // and style coordinates and the bounds; a colour change refills and
    // uploads the colours alone. Then no flag is left. Without a font nothing
    // happens and the flags stay. Arrays sized for another capacity (a
    // maxCharacters set directly) count as a capacity change.
    public void Commit()
    {
        if (!font)
            return;
        if (vertices == null || vertices.Length != 4 * QuadCapacity())
            dirty |= CapacityFlag;
        if ((dirty & CapacityFlag) != 0)
        {
            FullRebuild();
            return;
        }
        bool hasMesh = mesh != null;
        if ((dirty & GeometryFlag) != 0)
        {
            int quads = Layout();
            for (int index = 4 * quads; index < vertices.Length; ++index)
                vertices[index] = Vector3.Zero;
            if (hasMesh)
            {
                mesh.vertices = vertices;
                mesh.uv = uvs;
                if (HasStyleCoordinates())
                    mesh.SetSecondUV(styleUvs);
                mesh.RecalculateBounds();
            }
        }
        if ((dirty & ColorFlag) != 0)
        {
            FillColors();
            if (hasMesh)
                mesh.colors = colors;
        }
        dirty = 0;
    }

    // With reallocate, marks a capacity change first; then the full rebuild,
    // which acts only while that flag is set.
    public void Rebuild(bool reallocate)
    {
        if (reallocate)
            dirty |= CapacityFlag;
        FullRebuild();
    }

    // The visible characters of the text up to maxCharacters: line breaks and
    // style codes do not count. 0 without a font.
    public int CountCharacters()
    {
        int count;
        MeasureUpTo(QuadCapacity(), out count);
        return count;
    }

    // The visible characters of the whole text. 0 without a font.
    public int CountAllCharacters()
    {
        int count;
        MeasureUpTo(int.MaxValue, out count);
        return count;
    }

    // The size of the laid-out block in object units: the widest line, and
    // minus the number of lines times the line step (the height is
    // negative). Zero without a font.
    public Vector2 Measure()
    {
        int count;
        return MeasureUpTo(QuadCapacity(), out count);
    }

    // Sets the scale to the half height of the view at the object's depth on
    // every axis, each axis keeping its sign (0 counts as positive).
    public void FitToScreen() { Scale = ScreenScale.SignedUniform(scale, ScreenScale.ViewHalfHeightAt(transform)); }

    // New arrays for maxCharacters quads, the text laid out and coloured, the
    // quads beyond it collapsed at the origin, and the mesh (when there is
    // one) cleared and filled; then no flag is left. Only with a font and
    // the capacity flag set; otherwise nothing.
    void FullRebuild()
    {
        if (!font || (dirty & CapacityFlag) == 0)
            return;
        int capacity = QuadCapacity();
        vertices = new Vector3[4 * capacity];
        uvs = new Vector2[4 * capacity];
        colors = new Color[4 * capacity];
        styleUvs = font.hasStyles ? new Vector2[4 * capacity] : null;
        // Fresh arrays are zero: the quads Layout leaves are already
        // collapsed.
        Layout();
        FillColors();
        int[] triangles = new int[6 * capacity];
        for (int quad = 0; quad < capacity; ++quad)
        {
            int corner = 4 * quad;
            int first = 6 * quad;
            triangles[first] = corner;
            triangles[first + 1] = corner + 1;
            triangles[first + 2] = corner + 3;
            triangles[first + 3] = corner + 2;
            triangles[first + 4] = corner;
            triangles[first + 5] = corner + 3;
        }
        if (mesh != null)
        {
            mesh.Clear();
            mesh.vertices = vertices;
            mesh.uv = uvs;
            if (styleUvs != null)
                mesh.SetSecondUV(styleUvs);
            mesh.triangles = triangles;
            mesh.colors = colors;
            mesh.RecalculateBounds();
        }
        dirty = 0;
    }

    // Writes the quads of the text (at most the capacity) into the arrays and
    // answers how many it wrote. Each finished line shifts along x by its
    // anchor offset; quads past the count are left as they are. Needs a font
    // and arrays of the capacity.
    int Layout()
    {
        int variants = StyleVariants();
        float style = (float)styleIndex / (float)variants;
        int ignored;
        Vector2 size = MeasureUpTo(QuadCapacity(), out ignored);
        float step = LineStepSize();
        float baseline = FirstBaselineY(size.y, step);
        bool styled = HasStyleCoordinates();
        bool codes = StyleCodesActive();
        string shown = text ?? "";
        float penX = 0.0f;
        float lineY = 0.0f;
        int quad = 0;
        int lineStart = 0;
        int index = 0;
        while (index < shown.Length && quad < QuadCapacity())
        {
            int code;
            int next;
            int kind = ReadStep(shown, index, codes, out code, out next);
            if (kind == LineStep)
            {
                ShiftLine(lineStart, quad, penX);
                lineStart = quad;
                penX = 0.0f;
                lineY -= step;
            }
            else if (kind == StyleStep)
            {
                style = (float)code / (float)variants;
            }
            else
            {
                BitmapGlyph glyph = GlyphOf(code);
                if (glyph != null)
                {
                    WriteQuad(quad, glyph, penX, baseline + lineY, styled ? style : 0.0f, styled);
                    penX += AdvanceAfter(glyph, code, shown, next);
                    ++quad;
                }
            }
            index = next;
        }
        ShiftLine(lineStart, quad, penX);
        return quad;
    }

    // The walk of Measure, which also counts the visible characters: stops
    // after limit characters.
    Vector2 MeasureUpTo(int limit, out int count)
    {
        count = 0;
        if (!font)
            return Vector2.Zero;
        bool codes = StyleCodesActive();
        float step = LineStepSize();
        string shown = text ?? "";
        float penX = 0.0f;
        float height = 0.0f;
        float width = 0.0f;
        int index = 0;
        while (index < shown.Length && count < limit)
        {
            int code;
            int next;
            int kind = ReadStep(shown, index, codes, out code, out next);
            if (kind == LineStep)
            {
                width = ScalarMath.Maximum(width, penX);
                penX = 0.0f;
                height -= step;
            }
            else if (kind == GlyphStep)
            {
                BitmapGlyph glyph = GlyphOf(code);
                if (glyph != null)
                {
                    penX += AdvanceAfter(glyph, code, shown, next);
                    ++count;
                }
            }
            index = next;
        }
        width = ScalarMath.Maximum(width, penX);
        height -= step;
        return new Vector2(width, height);
    }

    // The baseline of the first line relative to the origin, for a block of
    // the (negative) measured height: one step below the top, centre or
    // bottom edge of the block by the anchor's row.
    float FirstBaselineY(float height, float step)
    {
        switch ((int)anchor / 3)
        {
        case 1:
            return -height / 2.0f - step;
        case 2:
            return -height - step;
        default:
            return -step;
        }
    }

    // The shift along x of a line of the width, by the anchor's column.
    float LineOffsetX(float width)
    {
        switch ((int)anchor % 3)
        {
        case 1:
            return -width / 2.0f;
        case 2:
            return -width;
        default:
            return 0.0f;
        }
    }

    // Shifts the quads first … end − 1 (one line of the width) by its
    // anchor offset.
    void ShiftLine(int first, int end, float width)
    {
        if (first == end)
            return;
        float offset = LineOffsetX(width);
        for (int index = 4 * first; index < 4 * end; ++index)
            vertices[index].x += offset;
    }

    // The four corners of the glyph at the pen (x, baseline y) into quad,
    // with their texture coordinates and, when styled, their style
    // coordinates offset by the style along u.
    void WriteQuad(int quad, BitmapGlyph glyph, float x, float y, float style, bool styled)
    {
        int corner = 4 * quad;
        float left = x + glyph.positionMin.x * scale.x;
        float right = x + glyph.positionMax.x * scale.x;
        float bottom = y + glyph.positionMin.y * scale.y;
        float top = y + glyph.positionMax.y * scale.y;
        vertices[corner] = new Vector3(left, bottom, 0.0f);
        vertices[corner + 1] = new Vector3(right, bottom, 0.0f);
        vertices[corner + 2] = new Vector3(left, top, 0.0f);
        vertices[corner + 3] = new Vector3(right, top, 0.0f);
        uvs[corner] = new Vector2(glyph.uvMin.x, glyph.uvMin.y);
        uvs[corner + 1] = new Vector2(glyph.uvMax.x, glyph.uvMin.y);
        uvs[corner + 2] = new Vector2(glyph.uvMin.x, glyph.uvMax.y);
        uvs[corner + 3] = new Vector2(glyph.uvMax.x, glyph.uvMax.y);
        if (!styled)
            return;
        Vector2[] corners = glyph.styleCorners;
        for (int index = 0; index < 4; ++index)
        {
            Vector2 offset = corners != null && index < corners.Length ? corners[index] : Vector2.Zero;
            styleUvs[corner + index] = new Vector2(style + offset.x, offset.y);
        }
    }

    // The pen's advance after the glyph of code, in object units: its
    // advance plus the letter spacing, and with kerning the amount of the
    // first pair of code and the character at next (raw codes).
    float AdvanceAfter(BitmapGlyph glyph, int code, string shown, int next)
    {
        float advance = glyph.advance + letterSpacing;
        KerningPair[] pairs = font.kerningPairs;
        if (useKerning && next < shown.Length && pairs != null)
        {
            int following = shown[next];
            for (int index = 0; index < pairs.Length; ++index)
            {
                KerningPair pair = pairs[index];
                if (pair != null && pair.first == code && pair.second == following)
                {
                    advance += pair.amount;
                    break;
                }
            }
        }
        return advance * scale.x;
    }

    // Classifies the step at index: a line break, a style code (code: the
    // variant it selects) or a character to draw (code: its raw character
    // code); next is the index after it.
    static int ReadStep(string shown, int index, bool codes, out int code, out int next)
    {
        char character = shown[index];
        next = index + 1;
        if (character == LineBreak)
        {
            code = character;
            return LineStep;
        }
        if (codes && character == StyleCaret && next < shown.Length)
        {
            char selector = shown[next];
            next = index + 2;
            code = selector == StyleCaret ? (int)StyleCaret : selector - '0';
            return selector == StyleCaret ? GlyphStep : StyleStep;
        }
        code = character;
        return GlyphStep;
    }

    // The glyph of the code: glyph 0 for codes outside the table. None for a
    // font without glyphs (or an empty table slot): such a character draws
    // nothing and does not count.
    BitmapGlyph GlyphOf(int code)
    {
        BitmapGlyph[] glyphs = font.glyphs;
        if (glyphs == null || glyphs.Length == 0)
            return null;
        return glyphs[code < glyphs.Length ? code : 0];
    }

    // Colours of vertices 0 and 1 of every quad, then of 2 and 3 (the
    // second colour with the gradient).
    void FillColors()
    {
        Color top = useGradient ? secondColor : color;
        for (int index = 0; index + 3 < colors.Length; index += 4)
        {
            colors[index] = color;
            colors[index + 1] = color;
            colors[index + 2] = top;
            colors[index + 3] = top;
        }
    }

    float LineStepSize() { return (font.lineHeight + lineSpacing) * scale.y; }

    bool StyleCodesActive() { return useStyleCodes && font.hasStyles; }

    // Style coordinates are written and uploaded while the font has styles
    // and the arrays have them.
    bool HasStyleCoordinates() { return font.hasStyles && styleUvs != null; }

    int StyleVariants() { return font ? font.StyleVariants : 1; }

    int QuadCapacity() { return maxCharacters > 0 ? maxCharacters : 0; }
}
