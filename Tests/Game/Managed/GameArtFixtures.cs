// Fixtures of the generated art tests: the font and shape sets of
// "gameart.assets" (reached through the art bench data's resources), a text
// and sprites made over them as a scene would make them, and the characters
// of the game's texts that the font draws as its box.
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

public static class GameArtChecks
{
    // The component of the resource's game object. The art's behaviours name
    // their scripts in "scripts.assets": those are loaded on their own first,
    // since a behaviour read while its game object is being read finds a
    // script read in the same step not yet bound to its class.
    static T Held<T>(string path) where T : Component
    {
        Resources.LoadAll("scripts", typeof(OrvexEngine.Object));
        OrvexEngine.Object[] found = Resources.LoadAll(path, typeof(GameObject));
        GameObject holder = found.Length > 0 ? found[0] as GameObject : null;
        return holder ? holder.GetComponent<T>() : null;
    }

    public static BitmapFont Font() { return Held<BitmapFont>("gameart/font"); }

    public static ShapeSet Set(string name) { return Held<ShapeSet>("gameart/shapes/" + name); }

    // Whether the font draws the code with a glyph of its own rather than
    // glyph 0 (the box every code without a picture shows).
    static bool HasOwnGlyph(BitmapFont font, int code)
    {
        if (code <= 0 || code >= font.glyphs.Length)
            return false;
        BitmapGlyph glyph = font.glyphs[code];
        BitmapGlyph box = font.glyphs[0];
        return glyph != null && (glyph.uvMin.x != box.uvMin.x || glyph.uvMin.y != box.uvMin.y);
    }

    // "<code> in <text>" for every character of the text table's texts and
    // message pools (line breaks aside) that the font lacks, one a line;
    // empty when it has them all.
    public static string MissingCharacters()
    {
        BitmapFont font = Font();
        if (!font)
            return "no font";
        List<string> texts = new List<string>(TextTable.texts.Values);
        texts.AddRange(TextTable.messagePool1);
        texts.AddRange(TextTable.messagePool2);
        texts.AddRange(TextTable.messagePool3);
        texts.AddRange(TextTable.messagePool4);
        StringBuilder missing = new StringBuilder();
        foreach (string text in texts)
        {
            foreach (char character in text)
            {
                if (character != '\n' && !HasOwnGlyph(font, character))
                    missing.Append((int)character).Append(" in ").Append(text).Append('\n');
            }
        }
        return missing.ToString();
    }

    // A text of the font anchored at its middle centre, drawn with the art's
    // sprite material, awake: "<characters drawn> <width> <height> / <first
    // quad's corners> / <their texture coordinates> / <the renderer's
    // material>".
    public static string Text(string shown)
    {
        GameObject holder = BenchScene.MakeInactive("Art Text");
        holder.AddComponentOfType(typeof(MeshFilter));
        Renderer renderer = holder.AddComponent("MeshRenderer") as Renderer;
        BitmapText text = holder.AddComponentOfType(typeof(BitmapText)) as BitmapText;
        text.font = Font();
        text.text = shown;
        text.maxCharacters = 32;
        text.anchor = TextAnchorPoint.MiddleCenter;
        ShapeSet circles = Set("circles");
        if (renderer && circles)
            renderer.material = circles.materials[0];
        holder.active = true;
        if (text.vertices == null)
            return "no text";
        Vector2 size = text.Measure();
        Vector3[] corners = new Vector3[4];
        Vector2[] uvs = new Vector2[4];
        System.Array.Copy(text.vertices, corners, 4);
        System.Array.Copy(text.uvs, uvs, 4);
        return text.CountCharacters() + " " + BenchSprites.Number(size.x) + " " + BenchSprites.Number(size.y) + " / " +
               BenchSprites.Points(corners) + " / " + BenchSprites.Points(uvs) + " / " + MaterialName(renderer);
    }

    // A sprite of the set's entry (by name), awake: "<entry index> <vertices>
    // <triangle indices> <bounds centre, extents> <material> <colliders>",
    // colliders as "box <centre> <extents>", "mesh convex" or "mesh concave"
    // (a mesh collider with a mesh), or "none".
    public static string Sprite(string setName, string entryName, bool nineSlice)
    {
        ShapeSet set = Set(setName);
        ShapeMesh sprite = nineSlice ? (ShapeMesh)BenchSprites.MakeSprite<NineSliceMesh>("Art Sprite", set, Vector3.Zero)
                                     : BenchSprites.MakeSprite<AtlasShapeMesh>("Art Sprite", set, Vector3.Zero);
        int index = sprite.FindEntry(entryName);
        sprite.entryIndex = index;
        BenchSprites.Wake(sprite);
        Mesh mesh = BenchSprites.ShownMesh(sprite);
        if (!mesh)
            return index + " no mesh";
        string shown = index + " " + mesh.vertexCount + " " + mesh.triangles.Length + " " +
                       BenchSprites.Points(new Vector3[] { mesh.bounds.Center, mesh.bounds.Extents }) + " " +
                       MaterialName(sprite.renderer);
        BoxCollider box = sprite.GetComponent(typeof(BoxCollider)) as BoxCollider;
        MeshCollider meshCollider = sprite.GetComponent(typeof(MeshCollider)) as MeshCollider;
        if (box)
        {
            Vector3 centre;
            BenchHooks.GetBoxCenter(box, out centre);
            return shown + " box " + BenchSprites.Points(new Vector3[] { centre, box.Extents });
        }
        if (meshCollider && BenchHooks.GetMeshColliderMeshID(meshCollider) != 0)
            return shown + " mesh " + (BenchHooks.IsMeshColliderConvex(meshCollider) ? "convex" : "concave");
        return shown + " none";
    }

    static string MaterialName(Renderer renderer)
    {
        return renderer && renderer.sharedMaterial ? renderer.sharedMaterial.name : "no material";
    }
}

// The scene of the generated art's golden image on the 120 × 160 screen: an
// orthographic main camera of half height 2.5 (32 pixels to the unit), a
// dark panel with a line of text on it, a round button and the row of three
// filled stars, four arrows, and a line of lower case with descenders. Texts
// are 0.625 high a line (two pixels a font texel), the panel's borders 0.25
// (one pixel a texel of its 8-texel rim).
public static class GameArtGoldenScenes
{
    public static string Make()
    {
        BenchSprites.MakeOrthographicCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 2.5f, true);
        NineSliceMesh panel = Sprite<NineSliceMesh>("panels", "panel", new Vector3(0.0f, 1.6f, 0.0f),
                                                    new Vector3(3.4f, 1.2f, 1.0f), Color.White);
        panel.leftBorder = panel.rightBorder = panel.topBorder = panel.bottomBorder = 0.25f;
        BenchSprites.Wake(panel);
        Text("Best 120", new Vector3(0.0f, 1.6f, -0.1f));
        BenchSprites.Wake(Sprite<AtlasShapeMesh>("circles", "released", new Vector3(-1.2f, 0.3f, 0.0f),
                                                 new Vector3(0.9f, 0.9f, 1.0f), Color.White));
        BenchSprites.Wake(Sprite<AtlasShapeMesh>("stars", "stars3", new Vector3(0.55f, 0.3f, 0.0f),
                                                 new Vector3(0.6f, 0.6f, 1.0f), new Color(1.0f, 0.85f, 0.2f, 1.0f)));
        string[] arrows = { "chevron left", "play", "restart", "chevron right" };
        for (int index = 0; index < arrows.Length; ++index)
            BenchSprites.Wake(Sprite<AtlasShapeMesh>("arrows", arrows[index],
                                                     new Vector3(-1.35f + 0.9f * index, -0.85f, 0.0f),
                                                     new Vector3(0.6f, 0.6f, 1.0f), Color.White));
        Text("Aa Gg jy?!", new Vector3(0.0f, -1.9f, -0.1f));
        return "made";
    }

    static T Sprite<T>(string setName, string entry, Vector3 position, Vector3 size, Color tint) where T : ShapeMesh
    {
        T sprite = BenchSprites.MakeSprite<T>("Art " + entry, GameArtChecks.Set(setName), position);
        sprite.entryIndex = sprite.FindEntry(entry);
        sprite.size = size;
        sprite.tint = tint;
        return sprite;
    }

    static void Text(string shown, Vector3 position)
    {
        GameObject holder = BenchScene.MakeInactive("Art " + shown);
        holder.transform.Position = position;
        holder.AddComponentOfType(typeof(MeshFilter));
        Renderer renderer = holder.AddComponent("MeshRenderer") as Renderer;
        renderer.material = GameArtChecks.Set("circles").materials[0];
        BitmapText text = holder.AddComponentOfType(typeof(BitmapText)) as BitmapText;
        text.font = GameArtChecks.Font();
        text.text = shown;
        text.anchor = TextAnchorPoint.MiddleCenter;
        text.scale = new Vector3(0.625f, 0.625f, 1.0f);
        holder.active = true;
    }
}
