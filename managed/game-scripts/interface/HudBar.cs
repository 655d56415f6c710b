using OrvexEngine;

// The in-level controls: laid out in a row every frame, hidden while the game
// is paused, with a body-type selector shown only while the launcher has a
// choice of bodies.
public class HudBar : MonoBehaviour
{
    // SendMessage option: no receiver required.
    const int DontRequireReceiver = 1;

    // Shown only while the launcher has more than one body type.
    public GameObject bodyTypeSelector;
    // Laid out in a row; missing and inactive items are skipped.
    public GameObject[] items;
    // Where the first item goes, relative to the bar's position.
    public Vector3 offset;
    // From one item to the next.
    public Vector3 spacing;

    // The bar of the level.
    public static HudBar instance;

    void Awake() { instance = this; }

    void Start() { Refresh(); }

    void Update() { Layout(); }

    // The selector shown exactly when the launcher has more than one body
    // type (left as it is without a launcher), the row laid out, and the
    // bar hidden again while the game is paused.
    public void Refresh()
    {
        Launcher launcher = GameState.launcher;
        if (launcher && bodyTypeSelector)
            bodyTypeSelector.SetActiveRecursively(launcher.bodyTypes != null && launcher.bodyTypes.Length > 1);
        Layout();
        if (GameState.paused)
            Show(false);
    }

    // Places the active items one spacing apart from the bar's position plus
    // the offset, in order.
    public void Layout()
    {
        if (items == null)
            return;
        Vector3 place = transform.Position + offset;
        foreach (GameObject item in items)
        {
            if (!item || !item.active)
                continue;
            item.transform.Position = place;
            place = place + spacing;
        }
    }

    // Shows (and refreshes) or hides the bar with its children; nothing
    // without a bar.
    public static void Show(bool visible)
    {
        if (!instance)
            return;
        instance.gameObject.SetActiveRecursively(visible);
        if (visible)
            instance.Refresh();
    }

    // Hands the value to the body-type selector (GameTexts.SelectorMessage);
    // nothing without a bar or a selector.
    public static void SendToSelector(float value)
    {
        if (instance && instance.bodyTypeSelector)
            instance.bodyTypeSelector.SendMessage(GameTexts.SelectorMessage, value, DontRequireReceiver);
    }
}
