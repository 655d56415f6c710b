using OrvexEngine;

// The settings of the level authoring tools that a scene carries: the
// sprite atlas they pack, the grid they snap to and the screen they design
// for. No game logic reads them; the stored layout is the field order below.
public class AuthoringSettings : MonoBehaviour
{
    public Material atlasMaterial;
    public Texture2D atlasTexture;
    public Material fontMaterial;
    public Font font;
    public Material gridMaterial;
    public Camera previewCamera;
    // World units the snapping grid is moved by.
    public float snapOffsetX;
    public float snapOffsetY;
    // Pixels: the atlas's largest side, the space between and around its
    // pictures.
    public int maxAtlasSize = 1024;
    public int atlasPadding;
    public int atlasBorder;
    public int gridColumns;
    public int gridRows;
    public bool forceSquareAtlas;
    public bool trimTransparent = true;
    // Pixels: the width of the screen the levels are designed for.
    public int referenceWidth = 640;
    // Atlas pixels per screen pixel.
    public float pixelScale = 1.0f;
    // World units between grid lines; 0 for no snapping.
    public float snapStep;
    // Alpha below which a pixel counts as transparent when trimming.
    public float alphaCutoff = 0.1f;
    // -1 for the object's own layer.
    public int previewLayer = -1;
    public bool rebuildOnLoad = true;
}
