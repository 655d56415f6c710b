using OrvexEngine;

// Reloads the loaded level by its index on a click.
public class RestartButton : MonoBehaviour
{
    void OnPressClick() { Application.LoadLevelNow(Application.loadedLevel); }
}
