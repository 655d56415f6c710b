using OrvexEngine;

// Loads levelName into the running scene when asked (Load, reached by
// name): in the background when async, else at once.
public class AdditiveLevelLoader : MonoBehaviour
{
    public string levelName;
    public bool async;

    public void Load()
    {
        if (async)
            Application.AddLevelInBackground(levelName);
        else
            Application.AddLevelNow(levelName);
    }
}
