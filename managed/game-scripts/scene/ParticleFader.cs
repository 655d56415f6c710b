using System.Collections;
using OrvexEngine;

// Fades two groups of particle systems to clear and stops them (FadeOut), or
// plays them again with the start colours captured at start (Restore). The
// systems are played and stopped without their child systems.
public class ParticleFader : MonoBehaviour
{
    public ParticleSystem[] groupA;
    public Color[] colorsA;
    public ParticleSystem[] groupB;
    public Color[] colorsB;

    void Start()
    {
        colorsA = CaptureColors(groupA);
        colorsB = CaptureColors(groupB);
    }

    // Fades to clear over 1 / rate seconds, then stops the systems; reached
    // by name.
    public void FadeOut(float rate) { StartCoroutine(Fade(rate)); }

    // Plays the systems again, one frame later, with their captured colours:
    // the fade starts at 0 and a negative rate ends it there. Reached by name.
    public void Restore(float rate) { StartCoroutine(Fade(-rate)); }

    // Takes the value of a message sent to the fader and does nothing with it.
    public void OnFaderValue(float value) { }

    static Color[] CaptureColors(ParticleSystem[] systems)
    {
        if (systems == null)
            return new Color[0];
        Color[] colors = new Color[systems.Length];
        for (int i = 0; i < systems.Length; ++i)
        {
            if (systems[i])
                colors[i] = systems[i].startColor;
        }
        return colors;
    }

    // Each system's start colour blended from its captured colour to target
    // at t.
    static void ApplyFade(ParticleSystem[] systems, Color[] colors, Color target, float t)
    {
        if (systems == null || colors == null)
            return;
        for (int i = 0; i < systems.Length && i < colors.Length; ++i)
        {
            if (systems[i])
                systems[i].startColor = Color.Blend(colors[i], target, t);
        }
    }

    static void SetPlaying(ParticleSystem[] systems, bool play)
    {
        if (systems == null)
            return;
        foreach (ParticleSystem system in systems)
        {
            if (!system)
                continue;
            if (play)
                system.Play(false);
            else
                system.Stop(false);
        }
    }

    IEnumerator Fade(float rate)
    {
        SetPlaying(groupA, true);
        SetPlaying(groupB, true);
        float t = 0.0f;
        yield return null;
        while (true)
        {
            t += Time.deltaTime * rate;
            if (t > 1.0f)
                t = 1.0f;
            else if (t < 0.0f)
                t = 0.0f;
            ApplyFade(groupA, colorsA, Color.Clear, t);
            ApplyFade(groupB, colorsB, Color.Clear, t);
            if (!(t > 0.0f && t < 1.0f))
                break;
            yield return null;
        }
        if (rate > 0.0f)
        {
            SetPlaying(groupA, false);
            SetPlaying(groupB, false);
        }
    }
}
