// Fixtures of the pause menu and in-level bar tests: a level's pause menu
// (with a panel child), its in-level bar (a button child, a body-type
// selector with an arrow child, and a row of items, some inactive, one
// missing, one destroyed), a launcher of some body types, and texts of what
// pausing changed.
using OrvexEngine;

// Journals the selector message it receives.
public class SelectorProbe : MonoBehaviour
{
    void OnSelectorValue(float value) { Journal.Add(name + ".selector " + BenchText.Of(value)); }
}

public static class PauseMenuChecks
{
    // The launcher of bodyTypes body types (none for −1), the pause menu
    // and the bar when asked (asleep until WakeBar); the bar at (1, 2, 0) lays its row out from
    // (1.5, 2, 0) in steps of (1, 0, 0) over "Item A", "Item B" (inactive),
    // a missing item, "Item C", "Item D" (destroyed) and "Item E".
    public static void MakeLevel(int bodyTypes, bool withMenu, bool withBar)
    {
        if (bodyTypes >= 0)
        {
            Launcher launcher = BenchScene.MakeInactive("Launcher").AddComponentOfType(typeof(Launcher)) as Launcher;
            launcher.bodyTypes = new Component[bodyTypes];
            for (int index = 0; index < bodyTypes; ++index)
                launcher.bodyTypes[index] = launcher.transform;
            GameState.launcher = launcher;
        }
        if (withMenu)
        {
            GameObject menu = BenchScene.MakeInactive("Pause Menu");
            menu.AddComponentOfType(typeof(PauseMenu));
            BenchScene.MakeChild("Pause Panel", menu);
            menu.active = true;
        }
        if (withBar)
            MakeBar();
    }

    static void MakeBar()
    {
        GameObject bar = BenchScene.MakeInactive("Hud Bar");
        bar.transform.Position = new Vector3(1.0f, 2.0f, 0.0f);
        HudBar hudBar = bar.AddComponentOfType(typeof(HudBar)) as HudBar;
        BenchScene.MakeChild("Bar Button", bar);
        GameObject selector = BenchScene.MakeChild("Selector", bar);
        selector.AddComponentOfType(typeof(SelectorProbe));
        BenchScene.MakeChild("Selector Arrow", selector);
        GameObject inactive = BenchScene.Make("Item B");
        inactive.active = false;
        GameObject destroyed = BenchScene.Make("Item D");
        hudBar.bodyTypeSelector = selector;
        hudBar.items = new GameObject[] {
            BenchScene.Make("Item A"), inactive, null, BenchScene.Make("Item C"), destroyed, BenchScene.Make("Item E"),
        };
        hudBar.offset = new Vector3(0.5f, 0.0f, 0.0f);
        hudBar.spacing = new Vector3(1.0f, 0.0f, 0.0f);
        OrvexEngine.Object.Destroy(destroyed);
    }

    // The bar wakes (after a frame, when "Item D" is gone) and starts
    // before the next frame.
    public static void WakeBar() { BenchScene.Find("Hud Bar").active = true; }

    public static void SetPaused(bool paused) { PauseMenu.SetPaused(paused); }

    // Gone at the end of the frame.
    public static void DestroyMenu() { OrvexEngine.Object.Destroy(BenchScene.Find("Pause Menu")); }

    public static void SendToSelector(float value) { HudBar.SendToSelector(value); }

    public static void ShowBar(bool visible) { HudBar.Show(visible); }

    public static void SetGamePaused(bool paused) { GameState.paused = paused; }

    // Moves an item off its place in the row.
    public static void Displace(string item) { BenchScene.Find(item).transform.Position = new Vector3(9.0f, 9.0f, 9.0f); }

    // "menu <menu> panel <panel> | paused <flag> | bar <bar> button
    // <button> selector <selector> arrow <arrow>" (the time scale has no
    // getter in the engine assembly: the tests read it natively).
    public static string State()
    {
        return "menu " + BenchScene.Active("Pause Menu") + " panel " + BenchScene.Active("Pause Panel") + " | paused " +
               BenchText.Of(GameState.paused) + " | bar " +
               BenchScene.Active("Hud Bar") + " button " + BenchScene.Active("Bar Button") + " selector " +
               BenchScene.Active("Selector") + " arrow " + BenchScene.Active("Selector Arrow");
    }

    // The x of the row's items ("-" for an item that is gone).
    public static string Row()
    {
        string row = "";
        foreach (string name in new string[] { "Item A", "Item B", "Item C", "Item E" })
        {
            GameObject item = BenchScene.Find(name);
            row += (row.Length == 0 ? "" : " ") + (item ? BenchText.Of(item.transform.Position.x) : "-");
        }
        return row;
    }
}
