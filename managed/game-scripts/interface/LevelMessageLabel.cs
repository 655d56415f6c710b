using OrvexEngine;

// On start writes one random message of the last finish's rating into every
// text label under it, only in a scene of the level table.
public class LevelMessageLabel : MonoBehaviour
{
    public BitmapText[] labels;

    void Awake() { labels = ComponentsOfTypeInChildren<BitmapText>(); }

    void Start()
    {
        LevelEntry entry = GameState.FindLevel(Application.loadedLevelName);
        if (entry.sceneName == null)
            return;
        string message = TextTable.RandomMessage(GameState.starRatings[LevelStats.stars]);
        foreach (BitmapText label in labels)
        {
            if (!label)
                continue;
            label.text = message;
            label.Commit();
        }
    }
}
