using OrvexEngine;

// A set of sprite shapes: the frames (ShapeEntry) every sprite, icon, panel
// and level piece of the game is cut from, addressed by index, and the
// materials of the set. Placed in a scene or a prefab; shape meshes refer to
// it.
//
// The fields are the serialized form the game's scenes are written against:
// their order, types and defaults stay as they are, the spare slots included.
public class ShapeSet : MonoBehaviour
{
    public ShapeEntry[] entries;
    // Carried with the set; the shape meshes do not read it.
    public OrvexEngine.Object spareReference;
    // The first is the material a composite mesh of the set is drawn with.
    public Material[] materials;
    // Carried with the set; the shape meshes do not read them.
    public int spareValue0;
    public int spareValue1;
    public int spareValue2;
    // The set's own name, a field of the set (it hides the object name of
    // the component, which stays reachable as gameObject.name).
    public new string name = string.Empty;
    // Carried with the set; the shape meshes do not read it.
    public int spareValue3;
    // Vertex colours are the tint with red, green and blue multiplied by its
    // alpha (for premultiplied-alpha textures).
    public bool premultiplyTint;
    // The set's size factor when a shape mesh fits itself to the screen
    // (ShapeMesh.FitToScreen).
    public float pixelScale = 1.0f;
    // Carried with the set; the shape meshes do not read it.
    public int spareValue4;

    // The number of entries; 0 without an entry array.
    public int EntryCount
    {
        get { return entries != null ? entries.Length : 0; }
    }
}
