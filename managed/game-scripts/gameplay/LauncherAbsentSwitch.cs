using OrvexEngine;

// Its objects show, with their children, only while the level has no
// launcher (looked at every frame: the goal removes the launcher).
public class LauncherAbsentSwitch : MonoBehaviour
{
    public GameObject[] objects;

    void Update() { Refresh(); }

    public void Refresh()
    {
        if (objects == null)
            return;
        bool absent = !GameState.launcher;
        foreach (GameObject shown in objects)
        {
            if (shown)
                shown.SetActiveRecursively(absent);
        }
    }
}
