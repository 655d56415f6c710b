using OrvexEngine;

// Steps its renderer's texture through a grid of frames, framesPerSecond
// frames a second of game time: the frame's cell is shown through the
// texture's offset and scale on the renderer's own material. Frames run left
// to right, rows from the top of the texture down, and start again after the
// last. A grid needs at least one column and one row (a zero makes every
// frame raise); a frame rate of 0 keeps the first frame.
public class TextureFlipbook : MonoBehaviour
{
    public int columns = 24;
    public int rows = 1;
    public float framesPerSecond = 10.0f;

    void Update()
    {
        int frame = (int)((double)Time.time * framesPerSecond);
        frame %= columns * rows;
        double width = 1.0 / columns;
        double height = 1.0 / rows;
        int column = frame % columns;
        int row = frame / columns;
        Material material = MaterialEffects.OwnMaterial(renderer);
        if (!material)
            return;
        material.SetTextureOffset(GameTexts.EffectTextureProperty,
                                  new Vector2((float)(column * width), (float)(1.0 - height - row * height)));
        material.SetTextureScale(GameTexts.EffectTextureProperty, new Vector2((float)width, (float)height));
    }
}
