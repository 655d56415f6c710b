using System.Collections;
using OrvexEngine;

// A self-contained on-screen button on any object with a collider and a
// shape mesh: a press of mouse button 0 (which the first touch drives) that
// starts on its collider grows it, plays the press sound and shows the
// pressed entry; while held it follows the pointer out of and back into the
// collider with sounds, entries and events; a release inside is a click
// (click sound and entry, the message to the target, Entered then Clicked),
// then after the click hold the released entry returns. No new press starts
// until the routine has ended, or until the button is disabled (its object
// hidden, as a click that pauses the game hides the bar's buttons), which
// ends the press where it is. Its sounds play at the game's sound volume.
public class TouchButton : MonoBehaviour
{
    public const string DefaultPressedEntry = "pressed";
    public const string DefaultReleasedEntry = "released";
    // World units of the press ray.
    const float RayLength = 100000000.0f;
    // Half depth of the box collider added to an object without a collider.
    const float AddedBoxHalfDepth = 0.2f;

    // The camera the pointer's rays go through: the first parent's camera,
    // else the main camera, when the scene leaves it empty.
    public new Camera camera;
    public string pressedEntryName = DefaultPressedEntry;
    public string releasedEntryName = DefaultReleasedEntry;
    public string clickedEntryName = DefaultReleasedEntry;
    // Played on a press and on coming back in.
    public AudioClip pressSound;
    // Played when the pointer leaves while held.
    public AudioClip releaseSound;
    public AudioClip clickSound;
    // Receives messageName on a click, a receiver required.
    public GameObject messageTarget;
    public string messageName = "";
    public ShapeMesh shapeMesh;

    TouchButtonHandler clickedHandlers;
    TouchButtonHandler heldHandlers;
    TouchButtonHandler exitedHandlers;
    TouchButtonHandler enteredHandlers;

    // Entry indices of the three names, -1 for none.
    public int pressedEntry = -1;
    public int releasedEntry = -1;
    public int clickedEntry = -1;
    // A press is being followed.
    public bool busy;
    // Scale factor while pressed.
    public float pressScale = 1.1f;
    // Seconds of each scale change.
    public float scaleDuration = 0.05f;
    // Seconds the clicked entry stays before the released one.
    public float clickHold = 0.3f;

    // The local scale when the press being followed began.
    Vector3 pressBaseScale;

    // A click, after Entered.
    public event TouchButtonHandler Clicked
    {
        add { clickedHandlers += value; }
        remove { clickedHandlers -= value; }
    }

    // Every frame while pressed and inside.
    public event TouchButtonHandler Held
    {
        add { heldHandlers += value; }
        remove { heldHandlers -= value; }
    }

    // The pointer left while pressed.
    public event TouchButtonHandler Exited
    {
        add { exitedHandlers += value; }
        remove { exitedHandlers -= value; }
    }

    // The pointer came back while pressed, and on a click before Clicked.
    public event TouchButtonHandler Entered
    {
        add { enteredHandlers += value; }
        remove { enteredHandlers -= value; }
    }

    void Awake()
    {
        if (!camera)
        {
            for (Transform current = transform; current; current = current.parent)
            {
                Camera found = current.camera;
                if (found)
                {
                    camera = found;
                    break;
                }
            }
            if (!camera)
                camera = Camera.main;
        }
        shapeMesh = GetComponent<ShapeMesh>();
        if (shapeMesh)
        {
            pressedEntry = LookUpEntry(pressedEntryName, pressedEntry);
            releasedEntry = LookUpEntry(releasedEntryName, releasedEntry);
            clickedEntry = LookUpEntry(clickedEntryName, clickedEntry);
        }
        if (!collider)
        {
            BoxCollider box = gameObject.AddComponentOfType(typeof(BoxCollider)) as BoxCollider;
            if (box)
            {
                Vector3 extents = box.Extents;
                extents.z = AddedBoxHalfDepth;
                box.Extents = extents;
            }
        }
    }

    // Hiding the object ends its routines with it: a press cut short there
    // (or by disabling the button) ends here, with the scale and the released
    // entry back, so that the button takes presses again once it is shown.
    void OnDisable()
    {
        if (!busy)
            return;
        StopAllCoroutines();
        transform.LocalScale = pressBaseScale;
        ShowEntry(releasedEntry);
        busy = false;
    }

    // The entry of a name that is not empty (0 when unmatched); else as it
    // was.
    int LookUpEntry(string entryName, int unchanged)
    {
        if (string.IsNullOrEmpty(entryName))
            return unchanged;
        return shapeMesh.FindEntry(entryName);
    }

    void Update()
    {
        if (!busy && Input.GetMouseButtonDown(0) && PointerHits())
            StartCoroutine(PressRoutine());
    }

    // The ray through the pointer hits this object's collider.
    bool PointerHits()
    {
        Collider own = collider;
        if (!camera || !own)
            return false;
        RaycastHit hit;
        return own.CastRay(camera.ScreenPointToRay(Input.mousePosition), out hit, RayLength);
    }

    // Plays the clip once on the object's audio source at the game's sound
    // volume (a player who switched the sounds off hears no button), when
    // both exist.
    public void PlayClip(AudioClip clip)
    {
        AudioSource source = audio;
        if (source && clip)
            source.PlayOneShot(clip, GameState.SoundVolume);
    }

    public IEnumerator ScaleRoutine(Vector3 baseScale, float from, float to)
    {
        float t = 0.0f;
        while (t < scaleDuration)
        {
            transform.LocalScale = baseScale * (from + (to - from) * ScalarMath.ClampUnit(t / scaleDuration));
            t += Time.deltaTime;
            yield return null;
        }
        transform.LocalScale = baseScale * to;
    }

    public IEnumerator PressRoutine()
    {
        busy = true;
        bool inside = true;
        Vector3 baseScale = transform.LocalScale;
        pressBaseScale = baseScale;
        if (pressScale != 1.0f)
            yield return StartCoroutine(ScaleRoutine(baseScale, 1.0f, pressScale));
        PlayClip(pressSound);
        ShowEntry(pressedEntry);
        while (Input.GetMouseButton(0))
        {
            bool hit = PointerHits();
            if (inside && !hit)
            {
                if (pressScale != 1.0f)
                    yield return StartCoroutine(ScaleRoutine(baseScale, pressScale, 1.0f));
                PlayClip(releaseSound);
                ShowEntry(releasedEntry);
                Raise(exitedHandlers);
                inside = false;
            }
            else if (!inside && hit)
            {
                if (pressScale != 1.0f)
                    yield return StartCoroutine(ScaleRoutine(baseScale, 1.0f, pressScale));
                PlayClip(pressSound);
                ShowEntry(pressedEntry);
                Raise(enteredHandlers);
                inside = true;
            }
            if (inside)
                Raise(heldHandlers);
            yield return null;
        }
        if (inside)
        {
            if (pressScale != 1.0f)
                yield return StartCoroutine(ScaleRoutine(baseScale, pressScale, 1.0f));
            PlayClip(clickSound);
            ShowEntry(clickedEntry);
            if (messageTarget)
                messageTarget.SendMessage(messageName);
            Raise(enteredHandlers);
            Raise(clickedHandlers);
            yield return new WaitForSeconds(clickHold);
            ShowEntry(releasedEntry);
        }
        busy = false;
    }

    void ShowEntry(int entry)
    {
        if (entry != -1 && shapeMesh)
            shapeMesh.SetEntry(entry);
    }

    void Raise(TouchButtonHandler handlers)
    {
        if (handlers != null)
            handlers(this);
    }
}
