// Moves an aim line through an arc every frame and fires one burst of a
// legacy emitter at frame 10, as the game's aim and impact effects do.
using System;
using OrvexEngine;

public class AimAndBurst : MonoBehaviour
{
    const int Points = 16;
    const int BurstFrame = 10;
    const int BurstCount = 40;
    LineRenderer line;
    ParticleEmitter emitter;
    int frame;

    void Start()
    {
        line = (LineRenderer)gameObject.GetComponent(typeof(LineRenderer));
        emitter = GameObject.Find("Burst").particleEmitter;
        line.SetVertexCount(Points);
        line.SetWidth(0.08f, 0.02f);
        line.SetColors(new Color(1.0f, 0.9f, 0.2f, 1.0f), new Color(1.0f, 0.2f, 0.1f, 1.0f));
    }

    void Update()
    {
        ++frame;
        // A half circle from the left, its far end sweeping upward a little
        // more every frame.
        float sweep = 0.3f + 0.03f * frame;
        for (int i = 0; i < Points; ++i)
        {
            float angle = (float)Math.PI * (1.0f - sweep * i / (Points - 1));
            line.SetPosition(i, new Vector3(1.1f * (float)Math.Cos(angle), 0.9f * (float)Math.Sin(angle) - 0.4f, 0.0f));
        }
        if (frame == BurstFrame)
        {
            emitter.EmitParticles(BurstCount);
            Console.WriteLine("burst at frame " + frame);
        }
    }
}
