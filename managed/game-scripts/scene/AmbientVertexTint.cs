using OrvexEngine;

// Darkens its mesh's vertex colours with the scene's ambient light: whenever
// the ambient light changes, every colour becomes its base colour (the mesh's
// colours at start) blended from opaque black by the light's grey value.
public class AmbientVertexTint : MonoBehaviour
{
    public Color[] baseColors;
    public Color[] colors;
    public Mesh mesh;
    // The ambient light last applied; all zero at first.
    public Color lastAmbient;

    void Start()
    {
        MeshFilter filter = GetComponent<MeshFilter>();
        if (!filter)
        {
            Debug.Write("The ambient vertex tint of " + name + " has no mesh filter to tint.");
            return;
        }
        mesh = filter.mesh;
        colors = mesh.colors;
        baseColors = (Color[])colors.Clone();
    }

    void Update()
    {
        if (!mesh || colors == null)
            return;
        Color ambient = RenderSettings.ambientLight;
        if (ambient == lastAmbient)
            return;
        float grey = ambient.Grayscale;
        Debug.Write("Ambient vertex tint at grey " + grey + ".");
        for (int i = 0; i < colors.Length; ++i)
            colors[i] = Color.Blend(Color.Black, baseColors[i], grey);
        mesh.colors = colors;
        lastAmbient = ambient;
    }
}
