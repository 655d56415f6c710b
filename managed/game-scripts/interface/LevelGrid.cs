using OrvexEngine;

// The slots of the level select, scrolled together by a page.
public partial class LevelGrid : MonoBehaviour
{
    public LevelButton[] buttons;
    public int pageOffset;

    void Start() { ReportLevelSelect(); }

    // Moves every slot by delta levels, in order, and refreshes it.
    public void Scroll(int delta)
    {
        pageOffset += delta;
        if (buttons == null)
            return;
        foreach (LevelButton button in buttons)
        {
            if (!button)
                continue;
            button.levelIndex += delta;
            button.Refresh();
        }
    }

    public int GetPageOffset() { return pageOffset; }

    // Reports that the level select was opened: the online-service part of
    // the game fills it (OnlineServices.ReportCustom).
    partial void ReportLevelSelect();

    partial void ReportLevelSelect() { OnlineServices.ReportCustom(OnlineServices.LevelSelectMetric, true); }
}
