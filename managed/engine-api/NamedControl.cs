namespace OrvexEngine
{
// A control given a name: where it was made, so that it can be focused by
// the name later.
public sealed class NamedControl
{
    private int m_WindowID;
    private int m_ControlID;
    private int m_ScriptInstanceID;

    public NamedControl(int controlID)
    {
        WindowEntry window = WindowEntry.CurrentWindow;
        m_WindowID = window != null ? window.ID : -1;
        m_ControlID = controlID;
        m_ScriptInstanceID = GUIUtility.ScriptInstanceID;
    }

    public int ControlID
    {
        get { return m_ControlID; }
    }

    public void Focus()
    {
        GUIUtility.FocusedControlID = m_ControlID;
        GUI.FocusWindowById(m_WindowID);
        GUIUtility.SetKeyboardScriptInstanceID(m_ScriptInstanceID);
    }
}
}
