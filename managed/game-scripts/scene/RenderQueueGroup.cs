using System;
using OrvexEngine;

// Materials that RenderQueueSetter draws in one render queue.
[Serializable]
public class RenderQueueGroup
{
    public Material[] materials;
    public int queue;
}
