namespace OrvexEngine
{
// What a control shows: a text, an image and a tooltip.
public sealed class GUIDisplayContent
{
    private string m_Text;
    private Texture m_Image;
    private string m_Tooltip;

    public static GUIDisplayContent EmptyContent;
    // Shared contents the controls fill for a single call.
    public static GUIDisplayContent ScratchText;
    public static GUIDisplayContent ScratchImage;
    public static GUIDisplayContent ScratchTextImage;

    static GUIDisplayContent()
    {
        EmptyContent = new GUIDisplayContent("");
        ScratchText = new GUIDisplayContent();
        ScratchImage = new GUIDisplayContent();
        ScratchTextImage = new GUIDisplayContent();
    }

    public GUIDisplayContent()
    {
        m_Text = "";
        m_Tooltip = "";
    }

    public GUIDisplayContent(string text) : this() { m_Text = text; }

    public GUIDisplayContent(Texture image) : this() { m_Image = image; }

    public GUIDisplayContent(GUIDisplayContent other)
    {
        m_Text = other.m_Text;
        m_Image = other.m_Image;
        m_Tooltip = other.m_Tooltip;
    }

    public string Text
    {
        get { return m_Text; }
        set { m_Text = value; }
    }

    public Texture Image
    {
        get { return m_Image; }
        set { m_Image = value; }
    }

    public string Tooltip
    {
        get { return m_Tooltip; }
        set { m_Tooltip = value; }
    }

    // The control-ID hint of the content: 0 without text.
    public int HintCode
    {
        get { return string.IsNullOrEmpty(m_Text) ? 0 : 37 * m_Text.GetHashCode(); }
    }

    // The shared text content holding text; valid until the next call.
    public static GUIDisplayContent ScratchContent(string text)
    {
        ScratchText.m_Text = text;
        return ScratchText;
    }

    public static GUIDisplayContent ScratchContent(Texture image)
    {
        ScratchImage.m_Image = image;
        return ScratchImage;
    }

    public static GUIDisplayContent ScratchContent(string text, Texture image)
    {
        ScratchTextImage.m_Text = text;
        ScratchTextImage.m_Image = image;
        return ScratchTextImage;
    }

    // New contents, one per text.
    public static GUIDisplayContent[] ScratchContent(string[] texts)
    {
        GUIDisplayContent[] contents = new GUIDisplayContent[texts.Length];
        for (int i = 0; i < texts.Length; ++i)
            contents[i] = new GUIDisplayContent(texts[i]);
        return contents;
    }

    public static GUIDisplayContent[] ScratchContent(Texture[] images)
    {
        GUIDisplayContent[] contents = new GUIDisplayContent[images.Length];
        for (int i = 0; i < images.Length; ++i)
            contents[i] = new GUIDisplayContent(images[i]);
        return contents;
    }
}
}
