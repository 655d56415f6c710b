using OrvexEngine;

// One slot of the level select: the level at levelIndex of GameState.levels,
// its number, the star mark of its best stars and its lock marks. The slot
// keeps no level data: every Refresh reads the table and the stored records
// again. The stored stars are read without the digest check: a hand-edited
// record shows its stars, and unlocking depends only on whether a record
// exists.
public class LevelButton : MonoBehaviour
{
    // Entries of the star shape set by StarFrameIndex: 0 and 1 no stars, then
    // one, two and three stars.
    public static string[] starFrames;

    public ShapeMesh starSprite;
    public BitmapText numberLabel;
    public GameObject unlockedMark;
    public GameObject lockedMark;
    public int levelIndex;

    static LevelButton()
    {
        starFrames = new string[] { "stars0", "stars0", "stars1", "stars2", "stars3" };
    }

    void Awake()
    {
        numberLabel = GetComponent<BitmapText>();
        if (numberLabel)
            numberLabel.text = levelIndex.ToString();
    }

    void Start() { Refresh(); }

    public string LevelName() { return GameState.levels[levelIndex].sceneName; }

    static string RecordKey(string sceneName) { return sceneName + GameTexts.BestStarsSuffix; }

    // The first two levels are always open; a later level of the table opens
    // once the level before it has a record; an index past the table never.
    public bool IsUnlocked()
    {
        if (levelIndex < 2)
            return true;
        if (levelIndex < GameState.levels.Count)
            return PlayerPrefs.HasKey(RecordKey(GameState.levels[levelIndex - 1].sceneName));
        return false;
    }

    // The index into starFrames of the stored best stars: 2 to 4 for a record
    // of 1 to 3, 0 for no record or any other stored value.
    public int StarFrameIndex()
    {
        string key = RecordKey(LevelName());
        if (!PlayerPrefs.HasKey(key))
            return 0;
        int stored = PlayerPrefs.GetInt(key);
        return stored >= 1 && stored <= 3 ? stored + 1 : 0;
    }

    public void Refresh()
    {
        if (levelIndex >= GameState.levels.Count)
        {
            gameObject.SetActiveRecursively(false);
            return;
        }
        gameObject.SetActiveRecursively(true);
        if (numberLabel)
        {
            // Through the setter, so that the commit lays the new number out.
            numberLabel.Text = levelIndex.ToString();
            numberLabel.Commit();
        }
        if (starSprite)
            starSprite.SetEntry(starSprite.FindEntry(starFrames[StarFrameIndex()]));
        bool unlocked = IsUnlocked();
        if (unlockedMark)
        {
            unlockedMark.SetActiveRecursively(false);
            unlockedMark.active = unlocked;
        }
        if (lockedMark)
        {
            lockedMark.SetActiveRecursively(false);
            lockedMark.active = !unlocked;
        }
    }

    // Starts the slot's level through the loading overlay; table index 1
    // starts a scene of its own instead.
    public void Press()
    {
        if (!IsUnlocked())
            return;
        LoadingOverlay.pendingLevel = levelIndex == 1 ? GameTexts.SecondSlotScene : LevelName();
        LoadingOverlay.ShowOverlay(true);
    }

    void OnPressClick() { Press(); }
}
