// What the game's level select shows, read from its slots for the playthrough
// (the game's data has no fixtures of its own).
using OrvexEngine;

public static class PlaythroughLevelSelect
{
    // The first table index the grid shows; -1 without a grid.
    public static int PageOffset()
    {
        foreach (Object found in Object.FindObjectsOfType(typeof(LevelGrid)))
            return (found as LevelGrid).pageOffset;
        return -1;
    }

    // Per shown slot in index order, separated by spaces:
    // "<index>:<star entry>:<open|locked>".
    public static string ShownSlots()
    {
        System.Collections.Generic.List<LevelButton> shown = new System.Collections.Generic.List<LevelButton>();
        foreach (Object found in Object.FindObjectsOfType(typeof(LevelButton)))
        {
            LevelButton slot = found as LevelButton;
            if (slot && slot.gameObject.active)
                shown.Add(slot);
        }
        shown.Sort((left, right) => left.levelIndex.CompareTo(right.levelIndex));
        System.Text.StringBuilder text = new System.Text.StringBuilder();
        foreach (LevelButton slot in shown)
        {
            ShapeMesh stars = slot.starSprite;
            string entry = stars && stars.shapeSet ? stars.shapeSet.entries[stars.entryIndex].name : "none";
            bool locked = slot.lockedMark && slot.lockedMark.active;
            text.Append(text.Length > 0 ? " " : "").Append(slot.levelIndex).Append(':').Append(entry)
                .Append(locked ? ":locked" : ":open");
        }
        return text.ToString();
    }
}
