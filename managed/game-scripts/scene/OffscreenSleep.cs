using System.Collections.Generic;
using OrvexEngine;

// Keeps the rigid bodies of its object and its children kinematic while no
// camera sees them: each frame a body whose renderer was seen in the last
// render becomes dynamic, one whose renderer was not becomes kinematic.
// Bodies without a renderer are reported at wake-up and left alone.
public class OffscreenSleep : MonoBehaviour
{
    const string MissingRendererPrefix = "Offscreen sleep ignores the body ";
    const string MissingRendererSuffix = ": it has no renderer to be seen by.";

    public List<Rigidbody> bodies;
    // The bodies' renderers, in the same order.
    public List<Renderer> renderers;

    void Awake()
    {
        bodies = new List<Rigidbody>(ComponentsOfTypeInChildren<Rigidbody>());
        int i = 0;
        while (i < bodies.Count)
        {
            Rigidbody body = bodies[i];
            if (body && body.renderer)
            {
                i++;
                continue;
            }
            Debug.Write(MissingRendererPrefix + body + MissingRendererSuffix);
            bodies.RemoveAt(i);
        }
    }

    void Start()
    {
        renderers = new List<Renderer>(bodies.Count);
        foreach (Rigidbody body in bodies)
            renderers.Add(body ? body.renderer : null);
    }

    void Update()
    {
        int count = bodies.Count;
        for (int i = 0; i < count; i++)
        {
            Rigidbody body = bodies[i];
            if (!body)
                continue;
            Renderer seen = i < renderers.Count ? renderers[i] : null;
            bool visible = seen && seen.isVisible;
            bool kinematic = body.isKinematic;
            if (visible && kinematic)
                body.isKinematic = false;
            else if (!visible && !kinematic)
                body.isKinematic = true;
        }
    }
}
