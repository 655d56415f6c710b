using OrvexEngine;

// Loads the level of the given scene name on a click.
public class LoadLevelButton : MonoBehaviour
{
    public string levelName;

    void OnPressClick() { Application.LoadLevelNow(levelName); }
}
