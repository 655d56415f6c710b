using OrvexEngine;

// Puts the table text of a key (TextTable.Lookup) into the bitmap text on
// its object when it starts.
public class TextKeyLabel : MonoBehaviour
{
    public string key;
    // The bitmap text on the object, found when it wakes.
    public BitmapText label;

    void Awake() { label = GetComponent(typeof(BitmapText)) as BitmapText; }

    void Start()
    {
        if (!label)
            return;
        label.Text = TextTable.Lookup(key);
        label.Commit();
    }
}
