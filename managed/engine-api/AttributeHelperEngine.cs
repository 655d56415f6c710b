using System;
using System.Collections.Generic;

namespace OrvexEngine
{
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
}
