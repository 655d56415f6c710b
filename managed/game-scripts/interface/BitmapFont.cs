using OrvexEngine;

// The glyph table of a font texture, which bitmap texts draw from. All of it
// is set in the scene.
public class BitmapFont : MonoBehaviour
{
    // The glyph of each character code; codes at or beyond its length draw
    // glyph 0.
    public BitmapGlyph[] glyphs;
    // Extra advances for character pairs; the first matching pair counts.
    public KerningPair[] kerningPairs;
    // The distance between baselines, in font units.
    public float lineHeight;
    // The font texture has style variants, addressed through the mesh's
    // second texture coordinates.
    public bool hasStyles;
    // The number of style variants side by side along u of the style
    // texture coordinates (values below 1 count as 1).
    public int styleCount = 1;

    // styleCount, at least 1.
    public int StyleVariants
    {
        get { return styleCount < 1 ? 1 : styleCount; }
    }
}
