// The scene of the bitmap text golden image: two lines centred on the origin
// with a vertical gradient and a style change, drawn with the bench data's
// styled text material ("Game/Styled Text": the sprite sheet × the vertex
// colour × the style texture at the second texture coordinates; the style
// texture is 4 × 1 texels: white, cyan, yellow, magenta).
using OrvexEngine;

public static class TextGoldenScenes
{
    public const string MaterialPath = "text/styled text material";

    // An orthographic main camera of half height 2.5 (32 pixels to the unit
    // on the 120 × 160 screen) and the text "FP^2F\nP^3F": glyph 'F' is the
    // sheet's letter, 'P' its panel, each a unit square advancing 1.125;
    // lines 1.25 apart, anchored middle centre, so every quad edge falls on
    // a pixel edge. Style 1 (cyan) at the start; the first code selects
    // style 2 (yellow), which carries over the line break, the second style
    // 3 (magenta). White at the bottom of each glyph, orange at its top.
    // Answers "made" at the end.
    public static string Make()
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        BitmapFont font = BenchScene.Make("Golden Font").AddComponentOfType(typeof(BitmapFont)) as BitmapFont;
        BitmapGlyph panel = SheetGlyph(BenchSprites.PanelTexels);
        font.glyphs = new BitmapGlyph[128];
        for (int code = 0; code < font.glyphs.Length; ++code)
            font.glyphs[code] = panel;
        font.glyphs['F'] = SheetGlyph(BenchSprites.LetterTexels);
        font.lineHeight = 1.25f;
        font.hasStyles = true;
        font.styleCount = 4;

        GameObject shown = BenchScene.MakeInactive("Golden Text");
        shown.AddComponentOfType(typeof(MeshFilter));
        Renderer renderer = shown.AddComponent("MeshRenderer") as Renderer;
        OrvexEngine.Object[] found = Resources.LoadAll(MaterialPath, typeof(Material));
        renderer.material = found.Length > 0 ? found[0] as Material : null;
        BitmapText text = shown.AddComponentOfType(typeof(BitmapText)) as BitmapText;
        text.font = font;
        text.useStyleCodes = true;
        text.anchor = TextAnchorPoint.MiddleCenter;
        text.color = Color.White;
        text.secondColor = new Color(1.0f, 0.6f, 0.2f, 1.0f);
        text.useGradient = true;
        shown.active = true;
        text.StyleIndex = 1;
        text.Text = "FP^2F\nP^3F";
        text.Commit();
        return "made";
    }

    // A unit square glyph showing the rectangle of the sheet, advancing
    // 1.125, whose style corners stay inside the first style's texel.
    static BitmapGlyph SheetGlyph(Rect texels)
    {
        BitmapGlyph glyph = new BitmapGlyph();
        glyph.positionMin = Vector3.Zero;
        glyph.positionMax = new Vector3(1.0f, 1.0f, 0.0f);
        glyph.uvMin = new Vector3(texels.X, texels.Y, 0.0f);
        glyph.uvMax = new Vector3(texels.X + texels.Width, texels.Y + texels.Height, 0.0f);
        glyph.advance = 1.125f;
        glyph.styleCorners = new Vector2[] {
            new Vector2(0.05f, 0.5f), new Vector2(0.2f, 0.5f), new Vector2(0.05f, 0.5f), new Vector2(0.2f, 0.5f),
        };
        return glyph;
    }
}
