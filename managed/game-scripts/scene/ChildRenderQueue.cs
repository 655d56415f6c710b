using OrvexEngine;

// Sets the render queue of every material of every renderer of its object
// and its children at start (the renderers' own material instances).
public class ChildRenderQueue : MonoBehaviour
{
    public int queue;

    void Start()
    {
        foreach (Renderer renderer in ComponentsOfTypeInChildren<Renderer>())
        {
            foreach (Material material in renderer.materials)
                material.renderQueue = queue;
        }
    }
}
