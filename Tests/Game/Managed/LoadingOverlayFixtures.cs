// Fixtures of the loading overlay tests: requests as the level slots and the
// continue button make them, and the overlay's state beside the loaded
// level.
using OrvexEngine;

public static class LoadingOverlayChecks
{
    // A requester: the level, how to load it, then the overlay shown.
    public static void Request(string level, bool inBackground)
    {
        LoadingOverlay.pendingLevel = level;
        LoadingOverlay.loadAsynchronously = inBackground;
        LoadingOverlay.ShowOverlay(true);
    }

    public static void Show(bool show) { LoadingOverlay.ShowOverlay(show); }

    public static void ClearRequest() { LoadingOverlay.ClearRequest(); }

    // Adds the overlay scene once more, as a second request without the
    // overlay's check would.
    public static void AddSecondOverlay() { Application.AddLevelNow(GameTexts.LoadingOverlayScene); }

    // The continue button's action, continuing with the level at index 6 of
    // the level table ("Level07").
    public static void Continue(bool inBackground)
    {
        PlayerPrefs.StoreInt(GameTexts.ContinueLevelKey, 6);
        ContinueButton.Continue(inBackground);
    }

    // How many overlays the scene holds, and whether a level is loading.
    public static string Overlays()
    {
        return Object.FindObjectsOfType(typeof(LoadingOverlay)).Length + " overlays" +
               (Application.isLoadingLevel ? ", loading" : "");
    }

    // "<loaded level> | overlay <object, active or hidden; cover active or
    // hidden> | visible <IsVisible> pending <level> background <flag>";
    // "none" for a missing overlay or request.
    public static string State()
    {
        LoadingOverlay overlay = LoadingOverlay.instance;
        string shown = "none";
        if (overlay)
        {
            Transform cover = overlay.transform.Find("Loading Cover");
            shown = overlay.gameObject.name + (overlay.gameObject.active ? " shown" : " hidden") +
                    (cover && cover.gameObject.active ? " cover shown" : " cover hidden");
        }
        return Application.loadedLevelName + " | overlay " + shown + " | visible " +
               (LoadingOverlay.IsVisible() ? "yes" : "no") + " pending " + (LoadingOverlay.pendingLevel ?? "none") +
               " background " + (LoadingOverlay.loadAsynchronously ? "yes" : "no");
    }
}
