using System.Collections;
using OrvexEngine;

// Animates a surface: its texture scrolls each frame by speed along u and by
// a fresh random part of speed along v (each axis times scrollDirection), and
// its renderer's second material cross-fades between materialA and materialB
// at speed a second, two seconds' pause before each fade, objectB shown while
// the fade runs towards B and objectA while it runs back. The renderer needs
// two materials; the cycle restarts from A when the effect is enabled again.
public class ScrollingBlendEffect : MonoBehaviour
{
    const float CyclePause = 2.0f;
    const float ShufflePause = 0.5f;
    // The blended slot of the renderer's materials.
    const int BlendSlot = 1;

    public Material materialA;
    public Material materialB;
    public GameObject objectA;
    public GameObject objectB;
    public float speed = 0.5f;
    public Vector2 offset = new Vector2(0.0f, 0.0f);
    public Vector2 scrollDirection = new Vector2(1.0f, 1.0f);

    void OnEnable() { StartCoroutine(CycleRoutine()); }

    void OnDisable() { StopAllCoroutines(); }

    void Update()
    {
        float dt = Time.deltaTime;
        Vector2 step = new Vector2(dt * speed, -dt * speed * Random.value);
        step.ScaleInPlace(scrollDirection);
        offset = offset + step;
        Renderer surface = renderer;
        if (!surface)
            return;
        Material material = surface.material;
        if (material)
            material.mainTextureOffset = offset;
    }

    public IEnumerator CycleRoutine()
    {
        float dir = 1.0f;
        float t = 0.0f;
        while (enabled && gameObject.active)
        {
            yield return new WaitForSeconds(CyclePause);
            bool towardsA = dir < 0.0f;
            if (objectA)
                objectA.SetActiveRecursively(towardsA);
            if (objectB)
                objectB.SetActiveRecursively(!towardsA);
            do
            {
                t = ScalarMath.Clamp(t + dir * Time.deltaTime * speed, 0.0f, 1.0f);
                Blend(t);
                yield return null;
            } while (t > 0.0f && t < 1.0f);
            dir = -dir;
        }
    }

    // Every half second both scroll directions become +1 or -1 at random.
    // Started by name: the effect does not start it itself.
    public IEnumerator ShuffleRoutine()
    {
        while (enabled && gameObject.active)
        {
            yield return new WaitForSeconds(ShufflePause);
            scrollDirection.x = ScalarMath.SignOf(Random.value - 0.5f);
            scrollDirection.y = ScalarMath.SignOf(Random.value - 0.5f);
        }
    }

    // The blended slot becomes the looks' blend at t.
    void Blend(float t)
    {
        Renderer surface = renderer;
        if (!surface || !materialA || !materialB)
            return;
        Material[] slots = surface.materials;
        if (slots.Length > BlendSlot && slots[BlendSlot])
            slots[BlendSlot].Lerp(materialA, materialB, t);
    }
}
