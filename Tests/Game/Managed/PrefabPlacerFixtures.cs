// Fixtures of the prefab placer tests: a placer over a wall that the main
// camera looks at, with inactive prefabs of the placement tags, a turned
// cursor and a label; each copy the placer makes is journaled.
using System.Globalization;
using OrvexEngine;

// Journals each new copy of the placer after its Update:
// "<copy>@(x, y, z)/<rotation>", to two decimals.
public class PlacerProbe : MonoBehaviour
{
    public PrefabPlacer placer;
    GameObject seen;

    void LateUpdate()
    {
        if (!placer)
            return;
        GameObject placed = placer.lastPlaced;
        if (!placed || placed == seen)
            return;
        seen = placed;
        Transform copy = placed.transform;
        Quaternion turn = copy.Rotation;
        Journal.Add(placed.name + "@" + PlacerScenes.Text(copy.Position) + "/" +
                    PlacerScenes.Text(new Vector3(turn.x, turn.y, turn.z)));
    }
}

public static class PlacerScenes
{
    // The prefabs in list order: untagged, then one per placement tag.
    static readonly string[] PrefabNames = { "Plain", "Column", "Tower", "Wall", "Block" };
    static readonly string[] PrefabTags = { "Untagged", GameTexts.TallPlacementTagA, GameTexts.TallPlacementTagB,
                                            GameTexts.TallPlacementTagC, GameTexts.LowPlacementTag };

    public static string Text(Vector3 value)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", value.x, value.y, value.z);
    }

    // The main camera at (0, 0, -10) looking along +z at a wall 10 wide and 6
    // high whose face is the plane z = -0.5; the cursor at (0, -9, 0) turned
    // by 90 degrees about z; the first count prefabs; a label unless
    // withoutLabel.
    public static void Make(int count, bool withoutLabel)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        GameObject wall = BenchScene.MakeBox("Backdrop", Vector3.Zero, 0);
        wall.transform.LocalScale = new Vector3(10.0f, 6.0f, 1.0f);
        GameObject cursor = BenchScene.Make("Cursor");
        cursor.transform.Position = new Vector3(0.0f, -9.0f, 0.0f);
        cursor.transform.Rotation = Quaternion.AngleAxis(90.0f, new Vector3(0.0f, 0.0f, 1.0f));

        GameObject[] prefabs = new GameObject[count];
        for (int index = 0; index < count; ++index)
        {
            prefabs[index] = BenchScene.MakeInactive(PrefabNames[index]);
            prefabs[index].tag = PrefabTags[index];
        }

        GameObject gameObject = BenchScene.MakeInactive("Placer");
        PrefabPlacer placer = gameObject.AddComponentOfType(typeof(PrefabPlacer)) as PrefabPlacer;
        placer.cursor = cursor;
        placer.prefabs = prefabs;
        if (!withoutLabel)
            placer.label = BenchScene.Make("Label").AddComponentOfType(typeof(GUIText)) as GUIText;
        PlacerProbe probe = gameObject.AddComponentOfType(typeof(PlacerProbe)) as PlacerProbe;
        probe.placer = placer;
        gameObject.active = true;
    }

    static PrefabPlacer Placer() { return BenchScene.Find("Placer").GetComponent(typeof(PrefabPlacer)) as PrefabPlacer; }

    public static void Select(string unused, int index) { Placer().selected = index; }

    // "selected=<index> label=<text> cursor=(x, y, z)".
    public static string State()
    {
        PrefabPlacer placer = Placer();
        return "selected=" + placer.selected + " label=" + (placer.label ? BenchHooks.TextOf(placer.label) : "none") +
               " cursor=" + Text(placer.cursor.transform.Position);
    }
}
