using OrvexEngine;

// Places its GUI texture by the screen width, at start and every frame: the
// x position (in screen fractions) becomes (W − marginFraction × W² − inset
// width) / W for a screen W pixels wide. The margin term is squared in W as
// the game's layouts were made with it; with a margin of 0 the texture's
// right edge meets the screen's.
public class ScreenWidthLayout : MonoBehaviour
{
    public float marginFraction;

    void Start() { Layout(); }

    void Update() { Layout(); }

    void Layout()
    {
        GUITexture texture = guiTexture;
        if (!texture)
            return;
        float width = Screen.width;
        float margin = marginFraction * width;
        float inset = texture.pixelInset.Width;
        Vector3 at = transform.Position;
        transform.Position = new Vector3((width - margin * width - inset) / width, at.y, at.z);
    }
}
