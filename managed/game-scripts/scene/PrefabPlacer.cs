using OrvexEngine;

// A pointing-and-placing tool for building scenes by hand: the cursor object
// follows the point where the ray through the pointer meets the scene's
// colliders; holding mouse button 0 places copies of the selected prefab
// there, at most one every PlaceInterval seconds of frame time; the up and
// down arrow keys step through the prefab list (wrapping), at most one step
// every SwitchInterval seconds; the label shows the selection as
// "<index>: <prefab name>". The player's window delivers the mouse but not
// the keyboard, so the keys reach it only from a test bench: a bench and
// developer tool.
//
// The prefab list must not be empty: with none, the selection starts at -1
// and showing it raises an index error (logged as the exception of Start);
// placing and stepping then fail the same way.
public class PrefabPlacer : MonoBehaviour
{
    // Seconds between two placements and between two selection steps.
    const float PlaceInterval = 0.15f;
    const float SwitchInterval = 0.1f;
    // World units a copy with a tall or the low placement tag is raised by
    // along y.
    const float TallRaise = 1.5f;
    const float LowRaise = 0.5f;
    // Between the selected index and the prefab's name in the label.
    const string SelectionSeparator = ": ";

    // Moved to the point the pointer's ray hits; copies take its position
    // and rotation.
    public GameObject cursor;
    // The last ray hit.
    public RaycastHit hit;
    // What can be placed.
    public GameObject[] prefabs;
    // Shows the selection.
    public GUIText label;
    // The last copy made.
    public GameObject lastPlaced;
    // Seconds until the next placement, and until the next selection step,
    // are allowed (allowed at 0 or below).
    public float placeCooldown;
    public float switchCooldown;
    // Index into prefabs; the last prefab from Start on.
    public int selected;

    void Start()
    {
        selected = prefabs.Length - 1;
        ShowSelection();
    }

    void Update()
    {
        float frameTime = Time.deltaTime;
        if (placeCooldown > 0.0f)
            placeCooldown -= frameTime;
        if (switchCooldown > 0.0f)
            switchCooldown -= frameTime;

        // A miss keeps the last hit and the cursor where they are.
        Camera view = Camera.main;
        RaycastHit found;
        if (view && Physics.CastRay(view.ScreenPointToRay(Input.mousePosition), out found))
        {
            hit = found;
            FollowAndPlace();
        }

        // The up step sets the cooldown, so of two keys going down in one
        // frame only the up key steps.
        if (Input.GetKeyDown(KeyCode.UpArrow) && switchCooldown <= 0.0f)
        {
            selected += 1;
            if (selected > prefabs.Length - 1)
                selected = 0;
            ShowSelection();
            switchCooldown = SwitchInterval;
        }
        if (Input.GetKeyDown(KeyCode.DownArrow) && switchCooldown <= 0.0f)
        {
            selected -= 1;
            if (selected < 0)
                selected = prefabs.Length - 1;
            ShowSelection();
            switchCooldown = SwitchInterval;
        }
    }

    // The cursor to the hit point; with button 0 held and the cooldown spent,
    // a copy of the selected prefab at the cursor's pose, raised by its tag.
    // Nothing without a cursor; no copy of a missing prefab.
    void FollowAndPlace()
    {
        if (!cursor)
            return;
        Transform cursorTransform = cursor.transform;
        cursorTransform.Position = hit.Point;
        if (!Input.GetMouseButton(0) || placeCooldown > 0.0f)
            return;
        GameObject prefab = prefabs[selected];
        if (!prefab)
            return;
        lastPlaced = Object.CloneObjectAt(prefab, cursorTransform.Position, cursorTransform.Rotation) as GameObject;
        if (lastPlaced)
        {
            string placedTag = lastPlaced.tag;
            if (placedTag == GameTexts.TallPlacementTagA || placedTag == GameTexts.TallPlacementTagB ||
                placedTag == GameTexts.TallPlacementTagC)
                Raise(lastPlaced.transform, TallRaise);
            else if (placedTag == GameTexts.LowPlacementTag)
                Raise(lastPlaced.transform, LowRaise);
        }
        placeCooldown = PlaceInterval;
    }

    static void Raise(Transform placed, float height)
    {
        Vector3 position = placed.Position;
        position.y += height;
        placed.Position = position;
    }

    // The label's text; the prefab is looked up first, so an index outside
    // the list raises whether or not there is a label.
    void ShowSelection()
    {
        GameObject prefab = prefabs[selected];
        string text = selected.ToString(System.Globalization.CultureInfo.InvariantCulture) + SelectionSeparator +
                      (prefab ? prefab.name : "");
        if (label)
            label.text = text;
    }
}
