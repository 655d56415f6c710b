// Fixtures of the level select tests: slots with a number label, a star
// sprite and lock marks; a grid of slots and its page arrows; the stored
// records they read.
using OrvexEngine;

public static class LevelSelectScenes
{
    static LevelButton[] slots;
    static LevelGrid grid;
    static LevelPageArrow[] arrows;

    static ShapeSet StarSet()
    {
        Rect texels = BenchSprites.PanelTexels;
        return BenchSprites.MakeSet("Stars", BenchSprites.Quad("other", 0, 0, 1, 1, texels),
                                    BenchSprites.Quad("stars0", 0, 0, 1, 1, texels),
                                    BenchSprites.Quad("stars1", 0, 0, 1, 1, texels),
                                    BenchSprites.Quad("stars2", 0, 0, 1, 1, texels),
                                    BenchSprites.Quad("stars3", 0, 0, 1, 1, texels));
    }

    static LevelButton MakeSlot(string name, int index, ShapeSet stars, BitmapFont font)
    {
        BitmapText label = BitmapTextChecks.MakeLabel(name, font, 4, "");
        GameObject slot = label.gameObject;
        LevelButton button = slot.AddComponentOfType(typeof(LevelButton)) as LevelButton;
        button.levelIndex = index;
        AtlasShapeMesh star = BenchSprites.MakeSprite<AtlasShapeMesh>(name + " Star", stars, Vector3.Zero);
        star.transform.parent = slot.transform;
        button.starSprite = star;
        button.unlockedMark = BenchScene.MakeChild(name + " Open", slot);
        button.lockedMark = BenchScene.MakeChild(name + " Lock", slot);
        return button;
    }

    // Slots for the table indexes, awake and started in the next frame.
    public static void MakeSlots(string indexes)
    {
        ShapeSet stars = StarSet();
        BitmapFont font = BitmapTextChecks.MakeFont("Font", false);
        string[] parts = indexes.Split(' ');
        slots = new LevelButton[parts.Length];
        for (int i = 0; i < parts.Length; i++)
            slots[i] = MakeSlot("Slot" + i, int.Parse(parts[i]), stars, font);
        foreach (LevelButton slot in slots)
            slot.gameObject.active = true;
    }

    // A grid over slots 0 to 9, with a forward and a backward arrow of
    // step 10 whose renderers are their own.
    public static void MakeGrid()
    {
        MakeSlots("0 1 2 3 4 5 6 7 8 9");
        grid = BenchScene.Make("Grid").AddComponentOfType(typeof(LevelGrid)) as LevelGrid;
        grid.buttons = slots;
        arrows = new LevelPageArrow[2];
        for (int i = 0; i < 2; i++)
        {
            GameObject arrowObject = BenchScene.MakeInactive(i == 0 ? "Next" : "Back");
            arrowObject.AddComponentOfType(typeof(MeshFilter));
            arrowObject.AddComponent("MeshRenderer");
            LevelPageArrow arrow = arrowObject.AddComponentOfType(typeof(LevelPageArrow)) as LevelPageArrow;
            arrow.grid = grid;
            arrow.arrowRendererHolder = arrowObject.transform;
            arrow.step = i == 0 ? 10 : -10;
            arrows[i] = arrow;
            arrowObject.active = true;
        }
    }

    public static void PressArrow(int which) { arrows[which].gameObject.SendMessage(GameTexts.ClickMessage); }

    // "offset <page offset> next <shown|hidden> back <shown|hidden>".
    public static string Arrows()
    {
        return "offset " + grid.GetPageOffset() + " next " + (arrows[0].renderer.enabled ? "shown" : "hidden") +
               " back " + (arrows[1].renderer.enabled ? "shown" : "hidden");
    }

    // Stores the best-stars record of the table entry: signed as the score
    // book writes it, or the bare integer without a digest.
    public static void StoreRecord(int tableIndex, int value, bool signed)
    {
        string key = GameState.levels[tableIndex].sceneName + GameTexts.BestStarsSuffix;
        if (signed)
            SignedPrefs.SetInt(key, value);
        else
            PlayerPrefs.StoreInt(key, value);
    }

    public static void ClearRecords() { PlayerPrefs.DeleteAll(); }

    public static void RefreshAll()
    {
        foreach (LevelButton slot in slots)
            slot.Refresh();
    }

    static string ActiveOf(GameObject part) { return part.active ? "on" : "off"; }

    // Per slot, separated by " | ": "<index> hidden" for a hidden slot, else
    // "<index> '<number>' <star entry> open <on|off> lock <on|off>".
    public static string Slots()
    {
        System.Text.StringBuilder text = new System.Text.StringBuilder();
        foreach (LevelButton slot in slots)
        {
            if (text.Length > 0)
                text.Append(" | ");
            text.Append(slot.levelIndex);
            if (!slot.gameObject.active)
            {
                text.Append(" hidden");
                continue;
            }
            text.Append(" '").Append(slot.numberLabel.text).Append("' ")
                .Append(slot.starSprite.shapeSet.entries[slot.starSprite.entryIndex].name)
                .Append(" open ").Append(ActiveOf(slot.unlockedMark))
                .Append(" lock ").Append(ActiveOf(slot.lockedMark));
        }
        return text.ToString();
    }

    // Per shown slot, separated by spaces: how many characters its number
    // label's mesh draws (quads that are not collapsed to a point).
    public static string DrawnNumberLengths()
    {
        System.Text.StringBuilder text = new System.Text.StringBuilder();
        foreach (LevelButton slot in slots)
        {
            if (!slot.gameObject.active)
                continue;
            Vector3[] corners = slot.numberLabel.vertices;
            int drawn = 0;
            for (int quad = 0; corners != null && quad + 3 < corners.Length; quad += 4)
            {
                if (corners[quad].x != corners[quad + 2].x || corners[quad].y != corners[quad + 2].y)
                    ++drawn;
            }
            text.Append(text.Length > 0 ? " " : "").Append(drawn);
        }
        return text.ToString();
    }

    // Clicks the slot and gives "pending <level> visible <yes|no>".
    public static string Press(int which)
    {
        LoadingOverlay.ClearRequest();
        slots[which].gameObject.SendMessage(GameTexts.ClickMessage);
        return "pending " + (LoadingOverlay.pendingLevel ?? "none") + " visible " +
               (LoadingOverlay.IsVisible() ? "yes" : "no");
    }
}
