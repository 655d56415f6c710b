// Fixtures of the sprite animation and motion effect tests: two sheet
// animators on one material, a trembling object, a body turned along its
// velocity and a sprite leaning towards the view focus in and out of view.
using OrvexEngine;

public static class SpriteEffectScenes
{
    // "Sheet 1" and "Sheet 2", drawn with one copy of the bench's effect
    // material, each with a SpriteSheetAnimator of 2 x 2 cells at 10 frames a
    // second.
    public static void MakeSheets()
    {
        Material shared = Object.CloneObject(EffectScenes.Shared()) as Material;
        shared.name = "Sheet Material";
        for (int index = 1; index <= 2; ++index)
        {
            GameObject sheet = BenchScene.MakeInactive("Sheet " + index);
            Renderer renderer = sheet.AddComponent("MeshRenderer") as Renderer;
            BenchHooks.SetSharedMaterials(renderer, new Material[] { shared });
            sheet.AddComponentOfType<SpriteSheetAnimator>();
            sheet.active = true;
        }
    }

    // "frames=<animator 1>,<animator 2> offset=<x>,<y> scale=<x>,<y>" of the
    // shared material's atlas texture.
    public static string Sheets()
    {
        Material material = BenchScene.Find("Sheet 1").renderer.sharedMaterial;
        Vector2 offset = material.GetTextureOffset(GameTexts.EffectTextureProperty);
        Vector2 scale;
        BenchHooks.GetMaterialTextureScale(material, GameTexts.EffectTextureProperty, out scale);
        return "frames=" + FrameOf("Sheet 1") + "," + FrameOf("Sheet 2") + " offset=" + BenchText.Of(offset.x) + "," +
               BenchText.Of(offset.y) + " scale=" + BenchText.Of(scale.x) + "," + BenchText.Of(scale.y) +
               (BenchScene.Find("Sheet 2").renderer.sharedMaterial == material ? "" : " unshared");
    }

    static int FrameOf(string name) { return BenchScene.Find(name).GetComponent<SpriteSheetAnimator>().frame; }

    // "Jitter" at local (1, 2, 3) under "Jitter Parent" at (5, 0, 0), with a
    // PositionJitter of the defaults.
    public static void MakeJitter()
    {
        GameObject parent = BenchScene.Make("Jitter Parent");
        parent.transform.Position = new Vector3(5.0f, 0.0f, 0.0f);
        GameObject jitter = BenchScene.MakeInactive("Jitter");
        jitter.transform.parent = parent.transform;
        jitter.transform.LocalPosition = new Vector3(1.0f, 2.0f, 3.0f);
        jitter.AddComponentOfType<PositionJitter>();
        jitter.active = true;
    }

    // The jitter's rest position, offset and local position, in that order.
    public static Vector3 JitterRest() { return BenchScene.Find("Jitter").GetComponent<PositionJitter>().restPosition; }

    public static Vector3 JitterOffset() { return BenchScene.Find("Jitter").GetComponent<PositionJitter>().offset; }

    public static Vector3 LocalPosition(string name) { return BenchScene.Find(name).transform.LocalPosition; }

    // "Aligned": a body without gravity's pull at the origin with a
    // VelocityAligner of the default 90 degrees a second.
    public static void MakeAligned()
    {
        GameObject aligned = BenchScene.MakeInactive("Aligned");
        aligned.AddComponentOfType<Rigidbody>();
        aligned.AddComponentOfType<VelocityAligner>();
        aligned.active = true;
    }

    public static void SetVelocity(string name, Vector3 velocity)
    {
        BenchScene.Find(name).GetComponent<Rigidbody>().velocity = velocity;
    }

    // "<euler x>,<euler y>,<euler z>" in degrees, to a tenth.
    public static string Turn(string name)
    {
        Vector3 euler = BenchScene.Find(name).transform.EulerAngles;
        return Tenth(euler.x) + "," + Tenth(euler.y) + "," + Tenth(euler.z);
    }

    static string Tenth(float degrees)
    {
        float rounded = ScalarMath.RoundOf(degrees * 10.0f) / 10.0f;
        if (rounded >= 359.95f || rounded == 0.0f)
            rounded = 0.0f;
        return BenchText.Of(rounded);
    }

    // The main camera at (0, 0, -10) and "Leaner", a sprite at the point with
    // a FocusOffset of the defaults, and "Focus" at (3, 4, 12).
    public static void MakeLeaner(Vector3 position)
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        ShapeSet set = BenchSprites.MakeSet("Leaner Set", BenchSprites.Quad("q", 0.0f, 0.0f, 1.0f, 1.0f,
                                                                           BenchSprites.PanelTexels));
        AtlasShapeMesh leaner = BenchSprites.MakeSprite<AtlasShapeMesh>("Leaner", set, position);
        leaner.gameObject.AddComponentOfType<FocusOffset>();
        BenchSprites.Wake(leaner);
        BenchScene.Make("Focus").transform.Position = new Vector3(3.0f, 4.0f, 12.0f);
    }

    // The view focus on "Focus", or none.
    public static void SetFocus(bool focused) { ViewFocus.target = focused ? BenchScene.Find("Focus").transform : null; }

    public static Vector3 LeanerOffset() { return BenchScene.Find("Leaner").GetComponent<FocusOffset>().offset; }

    public static bool LeanerVisible() { return BenchScene.Find("Leaner").renderer.isVisible; }
}
