// The scene of the composite piece and animated sprite golden images, drawn
// with the bench data's sprite material under an orthographic camera.
using OrvexEngine;

public static class PieceGoldenScenes
{
    static AnimatedShapeMesh sprite;

    // An orthographic main camera of half height 2.5 (120 × 160 pixels show
    // x from −1.875 to 1.875, 32 pixels to the unit; every edge falls
    // between pixels). At the top a composite piece of three placements of
    // one set: the sheet's panel stretched and tinted orange, its letter
    // turned a quarter and tinted light blue, and the letter mirrored and
    // tinted green. At the bottom an animated sprite whose clip stands still
    // (0 frames a second) at the frame its start time picks: frame 1, the
    // letter of one set, until ShowSecondFrame plays frame 2, a wide panel
    // of another set.
    // Answers "made" at the end, which a caller outside the bench checks.
    public static string Make()
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        Material material = BenchSprites.SpriteMaterial();

        ShapeEntry panel = BenchSprites.Quad("panel", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        ShapeEntry letter = BenchSprites.Quad("letter", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.LetterTexels);
        ShapeSet pieces = BenchSprites.MakeSet("Pieces", panel, letter);
        pieces.materials = new Material[] { material };
        GameObject piece = BenchScene.MakeInactive("Piece");
        piece.AddComponentOfType(typeof(MeshFilter));
        piece.AddComponent("MeshRenderer");
        CompositeShapeMesh composite = piece.AddComponentOfType<CompositeShapeMesh>();
        composite.shapeSet = pieces;
        composite.placements = new ShapePlacement[] {
            Placement(0, new Vector3(-1.75f, 0.25f, 0.0f), new Vector3(1.5f, 1.0f, 1.0f), 0.0f,
                      new Color(1.0f, 0.6f, 0.2f, 1.0f)),
            Placement(1, new Vector3(0.75f, 1.75f, 0.0f), Vector3.One, 90.0f, new Color(0.4f, 0.9f, 1.0f, 1.0f)),
            Placement(1, new Vector3(0.75f, 0.75f, 0.0f), new Vector3(-1.0f, 1.0f, 1.0f), 0.0f,
                      new Color(0.5f, 1.0f, 0.5f, 1.0f)),
        };
        piece.active = true;

        ShapeEntry first = BenchSprites.Quad("first", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.PanelTexels);
        first.material = material;
        ShapeEntry second = BenchSprites.Quad("second", -0.5f, -0.5f, 1.0f, 1.0f, BenchSprites.LetterTexels);
        second.material = material;
        ShapeEntry third = BenchSprites.Quad("third", -1.0f, -0.375f, 2.0f, 0.75f, BenchSprites.PanelTexels);
        third.material = material;
        ShapeSet frames = BenchSprites.MakeSet("Frames", first, second);
        ShapeSet wideFrames = BenchSprites.MakeSet("Wide Frames", third);
        SpriteClip clip = new SpriteClip();
        clip.name = "still";
        clip.framesPerSecond = 0.0f;
        clip.frames = new SpriteClipFrame[] { Frame(frames, 0), Frame(frames, 1), Frame(wideFrames, 0) };
        sprite = BenchSprites.MakeSprite<AnimatedShapeMesh>("Clip Sprite", frames, new Vector3(0.0f, -1.25f, 0.0f));
        SpriteClipLibrary library = sprite.gameObject.AddComponentOfType<SpriteClipLibrary>();
        library.clips = new SpriteClip[] { clip };
        sprite.clipLibrary = library;
        sprite.size = new Vector3(1.5f, 1.5f, 1.0f);
        BenchSprites.Wake(sprite);
        sprite.Play("still", 1.5f);
        return "made";
    }

    public static string ShowSecondFrame()
    {
        sprite.Play("still", 2.5f);
        return "shown";
    }

    static ShapePlacement Placement(int entry, Vector3 position, Vector3 scale, float degrees, Color color)
    {
        ShapePlacement placement = new ShapePlacement();
        placement.entryIndex = entry;
        placement.position = position;
        placement.scale = scale;
        placement.rotation = Quaternion.AngleAxis(degrees, new Vector3(0.0f, 0.0f, 1.0f));
        placement.color = color;
        return placement;
    }

    static SpriteClipFrame Frame(ShapeSet set, int index)
    {
        SpriteClipFrame frame = new SpriteClipFrame();
        frame.shapeSet = set;
        frame.frameIndex = index;
        return frame;
    }
}
