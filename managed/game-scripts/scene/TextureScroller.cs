using OrvexEngine;

// Scrolls the texture of one of its renderer's materials: the offsets grow
// by xSpeed and ySpeed a second, without wrapping. materialIndex must name a
// slot of the renderer (another index makes every frame raise).
public class TextureScroller : MonoBehaviour
{
    public int materialIndex;
    public float ySpeed = 0.5f;
    public float xSpeed;
    public float xOffset;
    public float yOffset;

    void Update()
    {
        double frameTime = Time.deltaTime;
        yOffset = (float)(yOffset + frameTime * ySpeed);
        xOffset = (float)(xOffset + frameTime * xSpeed);
        Renderer drawer = renderer;
        if (!drawer)
            return;
        Material material = drawer.materials[materialIndex];
        if (material)
            material.SetTextureOffset(GameTexts.EffectTextureProperty, new Vector2(xOffset, yOffset));
    }
}
