using System;
using System.Collections.Generic;
using System.Reflection;

namespace OrvexEngine
{
// Calls the engine makes by name when a script method's argument does not
// match its parameter exactly.
internal sealed class SetupCoroutine
{
    static object InvokeMember(object behaviour, string name, object variable)
    {
        object[] args = null;
        if (variable != null)
            args = new object[] { variable };
        return behaviour.GetType().InvokeMember(name, (BindingFlags)308, null, behaviour, args, null, null, null);
    }

    static object InvokeStatic(Type klass, string name, object variable)
    {
        object[] args = null;
        if (variable != null)
            args = new object[] { variable };
        return klass.InvokeMember(name, (BindingFlags)312, null, null, args, null, null, null);
    }
}

internal sealed class AttributeHelperEngine
{
    // The components a script class requires, nearest class first. A class
    // directly below MonoBehaviour with one attribute gives its three slots
    // as they are (nulls included); otherwise only the non-null types.
    static Type[] GetRequiredComponents(Type klass)
    {
        List<Type> result = null;
        while (klass != null && klass != typeof(MonoBehaviour))
        {
            object[] attrs = klass.GetCustomAttributes(typeof(ComponentDependencyAttribute), false);
            Type baseType = klass.BaseType;
            foreach (ComponentDependencyAttribute attri in attrs)
            {
                if (result == null && attrs.Length == 1 && baseType == typeof(MonoBehaviour))
                    return new Type[] { attri.m_Type0, attri.m_Type1, attri.m_Type2 };
                if (result == null)
                    result = new List<Type>();
                if (attri.m_Type0 != null)
                    result.Add(attri.m_Type0);
                if (attri.m_Type1 != null)
                    result.Add(attri.m_Type1);
                if (attri.m_Type2 != null)
                    result.Add(attri.m_Type2);
            }
            klass = baseType;
        }
        return result == null ? null : result.ToArray();
    }

    static bool CheckIsEditorScript(Type klass)
    {
        while (klass != null && klass != typeof(MonoBehaviour))
        {
            if (klass.GetCustomAttributes(typeof(EditModeMarkerAttribute), false).Length != 0)
                return true;
            klass = klass.BaseType;
        }
        return false;
    }
}

public sealed class Application
{
    // The engine reports each log entry here; no handler is installed yet.
    static void CallLogCallback(string logString, string stackTrace, int type, bool invokedOnMainThread) {}
}

public sealed class GUIUtility
{
    internal static int FocusedControlID;

    static int Internal_GetKeyboardControl() { return FocusedControlID; }

    static void Internal_SetKeyboardControl(int value) { FocusedControlID = value; }
}
}
