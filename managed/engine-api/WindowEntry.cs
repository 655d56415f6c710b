namespace OrvexEngine
{
// A window of the GUI. Windows are not shown yet: no callback runs, so there
// is never a current window.
public sealed class WindowEntry
{
#pragma warning disable 649
    private int m_ID;
#pragma warning restore 649

    public static WindowEntry CurrentWindow
    {
        get { return null; }
    }

    public int ID
    {
        get { return m_ID; }
    }
}
}
