// The scene of the sprite golden images: nine-slice panels and atlas sprites
// drawn with the bench data's sprite material under an orthographic camera.
using OrvexEngine;

public static class SpriteGoldenScenes
{
    // An orthographic main camera of half height 2.5 (the bench data's
    // portrait screen of 120 × 160 shows x from −1.875 to 1.875, 32 pixels
    // to the unit): every sprite edge and texel edge falls between pixels,
    // so no pixel samples the texture on a texel boundary. Two nine-slice
    // panels of the sheet's panel half with borders of a quarter, a square
    // one at the top left and a wide one at the bottom; the sheet's letter
    // as an atlas sprite tinted orange (top right), the same tinted light
    // blue at 80 % alpha and mirrored (middle left), and untinted (middle
    // right).
    // Answers "made" at the end, which a caller outside the bench checks.
    public static string Make()
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        Material material = BenchSprites.SpriteMaterial();

        ShapeEntry panelEntry = BenchSprites.Quad("panel", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        panelEntry.material = material;
        ShapeSet panels = BenchSprites.MakeSet("Panels", panelEntry);
        MakePanel("Square Panel", panels, new Vector3(-1.75f, 0.75f, 0.0f), new Vector3(1.5f, 1.5f, 1.0f));
        MakePanel("Wide Panel", panels, new Vector3(-1.75f, -2.25f, 0.0f), new Vector3(3.5f, 0.75f, 1.0f));

        ShapeEntry letterEntry = BenchSprites.Quad("letter", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.LetterTexels);
        letterEntry.material = material;
        ShapeSet letters = BenchSprites.MakeSet("Letters", letterEntry);
        MakeLetter("Orange Letter", letters, new Vector3(1.0f, 1.5f, 0.0f), new Vector3(1.5f, 1.5f, 1.0f),
                   new Color(1.0f, 0.6f, 0.2f, 1.0f));
        MakeLetter("Mirrored Letter", letters, new Vector3(-1.0f, -0.5f, 0.0f), new Vector3(-1.5f, 1.5f, 1.0f),
                   new Color(0.4f, 0.9f, 1.0f, 0.8f));
        MakeLetter("Plain Letter", letters, new Vector3(0.875f, -0.5f, 0.0f), new Vector3(1.0f, 1.0f, 1.0f),
                   Color.White);
        return "made";
    }

    static void MakePanel(string name, ShapeSet set, Vector3 position, Vector3 size)
    {
        NineSliceMesh panel = BenchSprites.MakeSprite<NineSliceMesh>(name, set, position);
        panel.size = size;
        panel.topBorder = 0.25f;
        panel.bottomBorder = 0.25f;
        panel.leftBorder = 0.25f;
        panel.rightBorder = 0.25f;
        BenchSprites.Wake(panel);
    }

    static void MakeLetter(string name, ShapeSet set, Vector3 position, Vector3 size, Color tint)
    {
        AtlasShapeMesh letter = BenchSprites.MakeSprite<AtlasShapeMesh>(name, set, position);
        letter.size = size;
        letter.tint = tint;
        BenchSprites.Wake(letter);
    }
}
