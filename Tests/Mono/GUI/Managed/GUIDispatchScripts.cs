using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

// Native operations the dispatch tests register as internal calls until the
// engine assembly binds them.
public static class GuiHooks
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetDepth(int depth);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetMouseUsed(bool used);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool CurrentScriptHasKeyboardFocus();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetHasKeyboardControl(bool hasControl);
    // Destroys the behaviour at once.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyNow(OrvexEngine.Object behaviour);
}

// Stands in for the engine assembly's GUI entry points: records every call
// with its arguments in one journal.
public static class GuiEntries
{
    public static Event current;
    public static IDList windowsList;
    // BeginWindows marks the event used for this type (-1: never).
    public static int windowsUseType = -1;
    // Nothing is journaled (the benchmarks).
    public static bool quiet;
    static StringBuilder journal = new StringBuilder();
    static Dictionary<int, string> names = new Dictionary<int, string>();

    public static void Add(string entry)
    {
        if (!quiet)
            journal.Append(entry).Append(' ');
    }

    public static string Take()
    {
        string taken = journal.ToString().TrimEnd();
        journal.Length = 0;
        return taken;
    }

    public static void Name(int instanceID, string name) { names[instanceID] = name; }

    static string Who(int instanceID)
    {
        string name;
        return names.TryGetValue(instanceID, out name) ? name : instanceID.ToString();
    }

    static string ListName(IDList list)
    {
        if (list == null)
            return "null";
        return list == windowsList ? "W" : "own";
    }

    static FieldInfo Field(string name)
    {
        return typeof(Event).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance);
    }

    public static int Type(Event evt) { return evt == null ? -1 : (int)Field("m_Type").GetValue(evt); }

    public static string Where(Event evt)
    {
        object position = Field("m_MousePosition").GetValue(evt);
        Type vector = position.GetType();
        float x = (float)vector.GetField("x").GetValue(position);
        float y = (float)vector.GetField("y").GetValue(position);
        return x + "," + y;
    }

    public static void MarkUsed() { Field("m_Type").SetValue(current, 12); }

    static void SetBeginGUIArguments(Event evt, int mode, int instanceID, bool useGUILayout, IDList idList)
    {
        current = evt;
        if (!quiet)
            Add("Begin(" + Type(evt) + "," + mode + "," + Who(instanceID) + "," + useGUILayout + "," + ListName(idList) + ")");
    }

    static void BeginGUI() { Add("BeginGUI"); }

    static void EndGUI(bool useGUILayout, bool windowsFlag, IDList idList)
    {
        if (!quiet)
            Add("End(" + useGUILayout + "," + windowsFlag + "," + ListName(idList) + ")");
    }

    static bool EndGUIFromException(Exception exception)
    {
        Add("FromException");
        return false;
    }

    static void BeginTabControlSearch() { Add("BeginTab"); }

    static void EndTabControlSearch(int direction) { Add("EndTab(" + direction + ")"); }

    static int Internal_GetKeyboardControl() { return 0; }

    static void Internal_SetKeyboardControl(int id) { Add("SetKeyboardControl(" + id + ")"); }

    static void BeginWindows(int mode, IDList idList, int last)
    {
        if (quiet)
            return;
        Add("Windows(" + Type(current) + "," + mode + "," + ListName(idList) + "," + last + ")");
        if (Type(current) == windowsUseType)
            MarkUsed();
    }

    static void EndWindows() { Add("EndWindows"); }
}

// A GUI behaviour driven by per-name settings: space-separated tokens
//   depth=N       sets the GUI depth on every call
//   use=T         marks the event used when its type is T
//   throw=T       throws when the type is T
//   destroy=Name  destroys the behaviour Name at once when its own call sees
//                 the type given by at=T
//   mouseUsed=T   marks the mouse used when the type is T
//   focus         journals whether it holds keyboard focus
//   control       reports keyboard control in every layout call
// and journals "Name:type" for every call it sees.
public class GuiScript : MonoBehaviour
{
    static Dictionary<string, string> settings = new Dictionary<string, string>();
    static Dictionary<string, GuiScript> live = new Dictionary<string, GuiScript>();

    public static void Configure(string who, string setting) { settings[who] = setting; }

    void Awake()
    {
        GuiEntries.Name(GetInstanceID(), name);
        live[name] = this;
    }

    static string Value(string[] tokens, string key)
    {
        foreach (string token in tokens)
        {
            if (token.StartsWith(key + "="))
                return token.Substring(key.Length + 1);
        }
        return null;
    }

    static bool Is(string[] tokens, string key, int type)
    {
        string value = Value(tokens, key);
        return value != null && int.Parse(value) == type;
    }

    void OnGUI()
    {
        int type = GuiEntries.Type(GuiEntries.current);
        string setting;
        settings.TryGetValue(name, out setting);
        string[] tokens = (setting ?? "").Split(' ');
        string entry = name + ":" + type;
        if (Array.IndexOf(tokens, "where") >= 0)
            entry += "@" + GuiEntries.Where(GuiEntries.current);
        if (Array.IndexOf(tokens, "focus") >= 0)
            entry += ":focus=" + GuiHooks.CurrentScriptHasKeyboardFocus();
        GuiEntries.Add(entry);

        string depth = Value(tokens, "depth");
        if (depth != null)
            GuiHooks.SetDepth(int.Parse(depth));
        if (type == 8 && Array.IndexOf(tokens, "control") >= 0)
            GuiHooks.SetHasKeyboardControl(false);
        if (Is(tokens, "mouseUsed", type))
            GuiHooks.SetMouseUsed(true);
        string victim = Value(tokens, "destroy");
        if (victim != null && Is(tokens, "at", type) && live.ContainsKey(victim))
        {
            GuiHooks.DestroyNow(live[victim]);
            live.Remove(victim);
        }
        if (Is(tokens, "throw", type))
            throw new InvalidOperationException("gui failed");
        if (Is(tokens, "use", type))
            GuiEntries.MarkUsed();
    }
}

// An empty OnGUI (the benchmarks).
public class EmptyGui : MonoBehaviour
{
    void OnGUI() {}
}

// The authorization dialog's script while a request waits.
public class UserAuthorizationDialog : MonoBehaviour
{
    void OnGUI() { GuiEntries.Add("Dialog:" + GuiEntries.Type(GuiEntries.current)); }
}
