using OrvexEngine;

// Shows its own object while its HitCounter holds one of shownValues and
// hides it otherwise (with its children when recursive). Without a counter it
// follows the value 0. Hiding its object disables it, so it hears nothing
// until something else activates the object again, and then only the next
// change of the count.
public class CounterVisibility : MonoBehaviour
{
    public HitCounter counter;
    public int[] shownValues;
    // Its own object, taken at wake-up.
    public GameObject target;
    public bool recursive = true;
    // Set while it shows or hides its object: notifications that arrive then
    // (a listener reacting to the same activation) are ignored.
    public bool busy;

    void Awake()
    {
        counter = GetComponent<HitCounter>();
        target = gameObject;
    }

    void OnEnable() { CounterListening.Subscribe(counter, OnValueChanged); }

    void OnDisable() { CounterListening.Unsubscribe(counter, OnValueChanged); }

    void Start() { OnValueChanged(counter ? counter.Value : 0); }

    void OnValueChanged(int v)
    {
        if (busy)
            return;
        busy = true;
        bool shown = false;
        if (shownValues != null)
        {
            foreach (int shownValue in shownValues)
            {
                if (shownValue == v)
                {
                    shown = true;
                    break;
                }
            }
        }
        SetShown(shown);
        busy = false;
    }

    void SetShown(bool show)
    {
        if (!target)
            return;
        if (recursive)
            target.SetActiveRecursively(show);
        else
            target.active = show;
    }
}
