using OrvexEngine;

// Level 1's panel: a box in the top left corner naming the level, with a
// button that goes back to the first level. Nothing in it blinks or repeats,
// so every repaint draws the same picture.
public class GardenPanel : MonoBehaviour
{
    string title;

    void Start() { title = "Level " + Application.loadedLevel + ": " + Application.loadedLevelName; }

    void OnGUI()
    {
        GUI.ShowBox(new Rect(2, 2, 92, 44), "");
        GUI.ShowLabel(new Rect(6, 6, 84, 16), title);
        if (GUI.PushButton(new Rect(6, 24, 84, 18), "Start over"))
            Application.LoadLevelNow(0);
    }
}
