using System.Collections;

namespace OrvexEngine
{
// The windows of one view by window ID.
public sealed class WindowTable
{
    public Hashtable Windows = new Hashtable();

    // The table every window operation uses.
    public static WindowTable CurrentTable;
    // The tables of the views other than the main one, by owner instance ID.
    public static Hashtable OwnerTables;

    static WindowTable() { CurrentTable = new WindowTable(); }

    // The window of the ID; an unknown ID is logged and gives null.
    public WindowEntry Find(int id)
    {
        WindowEntry window = (WindowEntry)Windows[id];
        if (window == null)
            Debug.WriteError("There is no GUI window with the ID " + id + ".");
        return window;
    }
}
}
