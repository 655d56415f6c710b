using OrvexEngine;

// Wipes player preferences written by older versions of the game (or all of
// them, when the scene asks for it) before anything reads them, then marks
// the store as of the current version.
public class SaveVersionCheck : MonoBehaviour
{
    const string SaveVersionKey = "SaveVersion";
    const int CurrentSaveVersion = 5;

    // Wipe whatever version is stored.
    public bool forceReset;

    void Awake()
    {
        int storedVersion = PlayerPrefs.GetInt(SaveVersionKey, 0);
        if (forceReset || storedVersion < CurrentSaveVersion)
            PlayerPrefs.DeleteAll();
        PlayerPrefs.StoreInt(SaveVersionKey, CurrentSaveVersion);
    }
}
