using System.Collections;
using OrvexEngine;

// Plays a looping flip-book from a texture atlas of columns x rows equal
// cells at framesPerSecond: the shared material's texture is scaled to one
// cell and its offset steps to the next cell each 1 / framesPerSecond
// seconds, so every object using the material animates in step. The first
// frame shown is frame 1 (at start), frame 0 after the first wrap. Cells run
// along a row from the texture's origin, rows upward from it.
public class SpriteSheetAnimator : MonoBehaviour
{
    public int columns = 2;
    public int rows = 2;
    public float framesPerSecond = 10.0f;
    public int frame;

    void Start()
    {
        StartCoroutine(Animate());
        Material material = SharedMaterial();
        if (material)
            material.SetTextureScale(GameTexts.EffectTextureProperty, new Vector2(1.0f / columns, 1.0f / rows));
    }

    IEnumerator Animate()
    {
        while (true)
        {
            ++frame;
            if (frame >= columns * rows)
                frame = 0;
            int row = frame / columns;
            float column = (float)frame / columns - row;
            Material material = SharedMaterial();
            if (material)
                material.SetTextureOffset(GameTexts.EffectTextureProperty, new Vector2(column, (float)row / rows));
            yield return new WaitForSeconds(1.0f / framesPerSecond);
        }
    }

    Material SharedMaterial()
    {
        Renderer drawer = renderer;
        return drawer ? drawer.sharedMaterial : null;
    }
}
