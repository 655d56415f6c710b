using System.Collections;
using OrvexEngine;

// Covers the screen while a requested level loads. A requester sets
// pendingLevel (and loadAsynchronously) and calls ShowOverlay (true); the
// overlay of the overlay scene (added to the running level when none is
// there) picks the request up, waits two frame ends so that the cover is
// drawn, and loads the level. The statics outlive level loads; the overlay's
// objects belong to the level they were added to, so a full level load
// removes them and the next request adds the scene again.
public class LoadingOverlay : MonoBehaviour
{
    // The overlay of the loaded overlay scene.
    public static LoadingOverlay instance;
    // The scene to load; none (or empty) when nothing is requested.
    public static string pendingLevel;
    // Load the requested level in the background instead of at once.
    public static bool loadAsynchronously;
    // Whether the overlay is to be shown; an overlay that wakes applies it.
    public static bool visible;

    // Shows or hides the overlay: without one the overlay scene is added,
    // whose overlay applies the flag when it wakes.
    public static void ShowOverlay(bool show)
    {
        visible = show;
        if (!instance)
            Application.AddLevelNow(GameTexts.LoadingOverlayScene);
        else
            instance.gameObject.SetActiveRecursively(show);
    }

    public static bool IsVisible() { return visible; }

    // Forgets the request and the wish to show the overlay.
    public static void ClearRequest()
    {
        visible = false;
        loadAsynchronously = false;
        pendingLevel = null;
    }

    // One overlay at a time: a second one logs an error and destroys its
    // object.
    void Awake()
    {
        if (instance && instance != this)
        {
            Debug.WriteError("A second loading overlay \"" + gameObject.name +
                             "\" woke while \"" + instance.gameObject.name + "\" is loaded; it removes itself.");
            Object.DestroyObject(gameObject);
            return;
        }
        instance = this;
        ShowOverlay(visible);
    }

    void Start() { TakeRequest(); }

    // A request made while the overlay is already there is picked up in the
    // next frame.
    void Update() { TakeRequest(); }

    // Starts loading the pending level, if any, and clears the request.
    void TakeRequest()
    {
        if (string.IsNullOrEmpty(pendingLevel))
            return;
        StartCoroutine(LoadRoutine(pendingLevel));
        pendingLevel = null;
    }

    // Two frame ends, so that the cover is drawn, then the level.
    IEnumerator LoadRoutine(string levelName)
    {
        yield return new WaitForEndOfFrame();
        yield return new WaitForEndOfFrame();
        if (loadAsynchronously)
            Application.LoadLevelInBackground(levelName);
        else
            Application.LoadLevelNow(levelName);
    }
}
