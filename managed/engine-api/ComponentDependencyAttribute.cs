using System;

namespace OrvexEngine
{
// Components a script needs on its game object; the engine adds them.
[AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
public sealed class ComponentDependencyAttribute : Attribute
{
    public Type m_Type0, m_Type1, m_Type2;
    public ComponentDependencyAttribute(Type requiredComponent) { m_Type0 = requiredComponent; }
    public ComponentDependencyAttribute(Type requiredComponent, Type requiredComponent2)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
    }
    public ComponentDependencyAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
        m_Type2 = requiredComponent3;
    }
}
}
