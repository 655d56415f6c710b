using OrvexEngine;

// Sets the render queue of each group's materials at start (missing ones
// skipped), then removes itself.
public class RenderQueueSetter : MonoBehaviour
{
    public RenderQueueGroup[] groups;

    void Start()
    {
        if (groups != null)
        {
            foreach (RenderQueueGroup group in groups)
            {
                if (group == null || group.materials == null)
                    continue;
                foreach (Material material in group.materials)
                {
                    if (material != null)
                        material.renderQueue = group.queue;
                }
            }
        }
        Destroy(this);
    }
}
