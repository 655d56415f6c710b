// Scripts for the tests of the object utilities, the GUI callback and the
// native message queue. Every call is written to the journal, which the tests
// read and empty.
using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class Journal
{
    static StringBuilder text = new StringBuilder();

    public static void Add(string entry) { text.Append(entry).Append(' '); }

    public static string Take()
    {
        string taken = text.ToString().TrimEnd();
        text.Length = 0;
        return taken;
    }

    // A message argument as text: null, i:<int>, f:<float>, s:<string>,
    // [elements] for an object array.
    public static string Describe(object value)
    {
        if (value == null)
            return "null";
        if (value is int)
            return "i:" + value;
        if (value is float)
            return "f:" + ((float)value).ToString(System.Globalization.CultureInfo.InvariantCulture);
        if (value is string)
            return "s:" + value;
        object[] list = value as object[];
        if (list != null && list.GetType() == typeof(object[]))
        {
            StringBuilder inner = new StringBuilder("[");
            for (int i = 0; i < list.Length; ++i)
                inner.Append(i == 0 ? "" : ",").Append(Describe(list[i]));
            return inner.Append("]").ToString();
        }
        return "?" + value.GetType().Name;
    }
}

public static class TestHooks
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int TagFromName(string name);
    // Destroys the game object of the behaviour at once (DestroyImmediate).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyGameObjectNow(MonoBehaviour behaviour);
    // Destroys the first child of the behaviour's game object at once.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyFirstChildNow(MonoBehaviour behaviour);
    // Appends a request (no argument) to the native message queue.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void QueueMessage(string objectName, string methodName);
    // Starts a thread that appends a request to the native message queue and
    // waits long enough for it to block on the queue's lock.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void QueueMessageFromOtherThread(string objectName, string methodName);

    public static string TagOf(string name)
    {
        try
        {
            return TagFromName(name).ToString();
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }
}

public interface IMarked {}

public class Receiver : MonoBehaviour
{
    void Ping(object argument) { Journal.Add("Ping:" + GetInstanceID() + ":" + Journal.Describe(argument)); }
    void Hello() { Journal.Add("Hello:" + GetInstanceID()); }
}

public class SubReceiver : Receiver {}

public class Marked : MonoBehaviour, IMarked {}

public class Silent : MonoBehaviour {}

public class SelfDestroyer : MonoBehaviour
{
    void Hello() { Journal.Add("SelfDestroyer"); TestHooks.DestroyGameObjectNow(this); }
}

public class ChildDestroyer : MonoBehaviour
{
    void Hello() { Journal.Add("ChildDestroyer"); TestHooks.DestroyFirstChildNow(this); }
}

// Sends further messages through the native queue while one is delivered.
public class Relay : MonoBehaviour
{
    void Forward() { Journal.Add("Forward"); TestHooks.QueueMessage("Relayed", "Hello"); }
    void ForwardFromThread() { Journal.Add("ForwardFromThread"); TestHooks.QueueMessageFromOtherThread("Relayed", "Hello"); }
}

public class Settings : ScriptableObject {}

// Stands in for the engine assembly's GUIUtility: the host calls these as the
// GUI entries and as EndGUIFromException.
public static class GuiProbe
{
    public static Event current;
    public static IDList list;
    public static bool acceptExceptions;
    static StringBuilder calls = new StringBuilder();

    static void SetBeginGUIArguments(Event evt, int mode, int instanceID, bool useGUILayout, IDList idList)
    {
        current = evt;
        list = idList;
        calls.Append("Begin(" + mode + "," + instanceID + "," + useGUILayout + "," + (idList != null) + ") ");
    }

    static void BeginGUI() { calls.Append("BeginGUI "); }

    static void EndGUI(bool useGUILayout, bool flag, IDList idList)
    {
        calls.Append("EndGUI(" + useGUILayout + "," + flag + "," + (idList == list) + ") ");
    }

    static bool EndGUIFromException(Exception exception)
    {
        calls.Append("FromException(" + exception.Message + ") ");
        return acceptExceptions;
    }

    public static string TakeCalls()
    {
        string taken = calls.ToString().TrimEnd();
        calls.Length = 0;
        return taken;
    }

    static FieldInfo Field(Type type, string name)
    {
        return type.GetField(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance);
    }

    public static void MarkUsed() { Field(typeof(Event), "m_Type").SetValue(current, 12); }

    public static int CurrentType() { return (int)Field(typeof(Event), "m_Type").GetValue(current); }

    public static int CurrentButton() { return (int)Field(typeof(Event), "m_Button").GetValue(current); }

    // Clears the native pointer of the last list, as a lost binding would.
    public static void ClearList() { Field(typeof(IDList), "m_Ptr").SetValue(list, IntPtr.Zero); }

    public static IDList LastList() { return list; }
}

public class GuiUser : MonoBehaviour
{
    public static string behaviour = "";

    void Start() { Journal.Add("GuiUser.Start"); }

    void OnGUI()
    {
        Journal.Add("OnGUI:" + GuiProbe.CurrentType());
        if (behaviour == "use")
            GuiProbe.MarkUsed();
        else if (behaviour == "use-then-throw")
        {
            GuiProbe.MarkUsed();
            throw new InvalidOperationException("gui pass ended");
        }
        else if (behaviour == "throw")
            throw new InvalidOperationException("gui failed");
    }
}

// A camera's script messages, in order.
public class CameraProbe : MonoBehaviour
{
    void OnPreCull() { Journal.Add("Probe.OnPreCull"); }
    void OnPreRender() { Journal.Add("Probe.OnPreRender"); }
    void OnPostRender() { Journal.Add("Probe.OnPostRender"); }
    void OnRenderObject() { Journal.Add("Probe.OnRenderObject"); }
}

// Leaves the render-object list from its own OnRenderObject.
public class RenderObjectQuitter : MonoBehaviour
{
    void OnRenderObject()
    {
        Journal.Add("Quitter.OnRenderObject");
        enabled = false;
    }
}
