using OrvexEngine;

// Calls script functions of the web page that hosts the game. Every call does
// nothing unless the game runs as a web player; this player never does.
public static class WebPageBridge
{
    const string PageReadyFunction = "orvexGameReady";
    const string PageViewFunction = "orvexPageView";
    const string LevelPageSuffix = "/level";
    // The page-view argument: the escaped path under the game's pages.
    const string PageViewPattern = "/game/{0}";

    static WebPageBridge()
    {
        if (Application.isWebPlayer)
            Application.CallPageFunction(PageReadyFunction);
    }

    public static void PageViewForLevel() { PageView(Application.loadedLevelName + LevelPageSuffix); }

    // The page's arguments become script literals (the engine quotes them).
    public static void PageView(string path)
    {
        if (Application.isWebPlayer)
            Application.CallPageFunction(PageViewFunction, string.Format(PageViewPattern, WWW.EscapeText(path)));
    }
}
