using OrvexEngine;

// On start activates one of two object lists by whether the level at
// levelIndex has a stored best; nothing is deactivated.
public class LevelCompletedSwitch : MonoBehaviour
{
    public GameObject[] objectsIfCompleted;
    public GameObject[] objectsIfNotCompleted;
    public int levelIndex;

    void Start()
    {
        GameObject[] shown = LevelStats.IsLevelCompleted(levelIndex) ? objectsIfCompleted : objectsIfNotCompleted;
        if (shown == null)
            return;
        foreach (GameObject target in shown)
            if (target)
                target.SetActiveRecursively(true);
    }
}
