using OrvexEngine;

// Carries a scene's reference sizes for the people who lay out its sprites
// and text; nothing in the game reads them. The constructor presets the
// design height (640 pixels), the unit scale (1) and the pixel step (1);
// a scene's own values replace them when it loads.
public class ReferenceSizeHolder : MonoBehaviour
{
    // What the reference is for.
    public string label;
    // The camera the sizes were taken through.
    public Camera viewCamera;
    // The object the sizes are measured from.
    public Transform anchor;
    // The anchor's offset, world units.
    public Vector3 offset;
    // Width and height of the reference area, world units.
    public Vector2 size;
    // Whether the area scales with the screen.
    public bool fitToScreen;
    // The screen height the design was made for, pixels.
    public int targetPixels;
    // World units per design unit.
    public float unitScale;
    // The pixel grid that positions snap to, pixels.
    public int pixelStep;
    // The bounds of the screen scale.
    public float minimumScale;
    public float maximumScale;

    public ReferenceSizeHolder()
    {
        targetPixels = 640;
        unitScale = 1.0f;
        pixelStep = 1;
    }
}
