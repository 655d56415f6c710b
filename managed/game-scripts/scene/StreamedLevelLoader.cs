using OrvexEngine;

// Loads levelName as soon as it can be loaded and no other load runs,
// checking at start and then every half second: into the running scene when
// additive, in the background when async.
public class StreamedLevelLoader : MonoBehaviour
{
    const string TryLoadName = "TryLoad";
    const float PollInterval = 0.5f;

    public string levelName;
    public bool additive;
    public bool async;

    void Start() { InvokeRepeating(TryLoadName, 0.0f, PollInterval); }

    void TryLoad()
    {
        if (!Application.CanStreamedLevelBeLoaded(levelName) || Application.isLoadingLevel)
            return;
        CancelInvoke();
        if (additive && async)
            Application.AddLevelInBackground(levelName);
        else if (additive)
            Application.AddLevelNow(levelName);
        else if (async)
            Application.LoadLevelInBackground(levelName);
        else
            Application.LoadLevelNow(levelName);
    }
}
