using OrvexEngine;

// Fades the tint of its target renderer's own material in, holds it and fades
// it out: alpha rises from 0 to 1 over fadeInTime (at least 0.01 s), stays 1
// for holdTime and falls back over fadeOutTime seconds; then the last tint
// stays. The tint is grey 0.5, which the effect shader shows as the texture
// itself.
public class TintFader : MonoBehaviour
{
    // The shortest fade-in, in seconds.
    const float MinFadeInTime = 0.01f;
    const float Grey = 0.5f;

    public Renderer target;
    public float fadeInTime = 0.1f;
    public float holdTime = 1.0f;
    public float fadeOutTime = 0.7f;
    // Seconds since start.
    public float elapsed;
    // Seconds spent fading out.
    public float fadeOutElapsed;
    // The alpha written last by a fade.
    public float alpha;

    void Start()
    {
        WriteTint(1.0f);
        if (fadeInTime < MinFadeInTime)
            fadeInTime = MinFadeInTime;
        alpha = (float)((double)elapsed / fadeInTime);
    }

    void Update()
    {
        double frameTime = Time.deltaTime;
        elapsed = (float)(elapsed + frameTime);
        double time = elapsed;
        double holdStart = fadeInTime;
        double fadeOutStart = holdStart + holdTime;
        double end = fadeOutStart + fadeOutTime;
        if (time <= holdStart)
        {
            alpha = (float)(time / holdStart);
            WriteTint(alpha);
        }
        if (holdStart < time && time < fadeOutStart)
            WriteTint(1.0f);
        if (fadeOutStart <= time && time < end)
        {
            fadeOutElapsed = (float)(fadeOutElapsed + frameTime);
            alpha = (float)(1.0 - fadeOutElapsed / (double)fadeOutTime);
            WriteTint(alpha);
        }
    }

    void WriteTint(float tintAlpha)
    {
        Material material = MaterialEffects.OwnMaterial(target);
        if (material)
            material.SetColor(GameTexts.EffectTintProperty, new Color(Grey, Grey, Grey, tintAlpha));
    }
}
