using System.Collections;
using System.Globalization;
using OrvexEngine;

// Fades the scene's ambient light to targetColor while enabled and back to
// the light it found when disabled, fadeSpeed fades a second, only in level
// scenes (GameTexts.LevelScenePrefix). The fade back runs on the launcher so
// that it outlives this component.
public class AmbientFade : MonoBehaviour
{
    public float fadeSpeed = 1.0f;
    public Color targetColor = new Color(0.0f, 0.0f, 0.0f, 1.0f);
    public Color savedAmbient;

    void Awake() { savedAmbient = RenderSettings.ambientLight; }

    void OnEnable() { StartCoroutine(FadeTo(targetColor)); }

    void OnDisable()
    {
        StopAllCoroutines();
        Launcher launcher = GameState.launcher;
        if (launcher)
            launcher.StartCoroutine(FadeTo(savedAmbient));
    }

    IEnumerator FadeTo(Color color)
    {
        if (!Application.loadedLevelName.StartsWith(GameTexts.LevelScenePrefix, false, CultureInfo.CurrentCulture))
            yield break;
        float t = 0.0f;
        Color from = RenderSettings.ambientLight;
        while (t < 1.0f)
        {
            t += Time.deltaTime * fadeSpeed;
            RenderSettings.ambientLight = Color.Blend(from, color, t);
            yield return null;
        }
    }
}
