using System;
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
}
