using System;

namespace OrvexEngine
{
[AttributeUsage(AttributeTargets.Field)] public sealed class SerializeField : Attribute {}
[AttributeUsage(AttributeTargets.Class)] public sealed class SerializePrivateVariables : Attribute {}
[AttributeUsage(AttributeTargets.Field)] public sealed class HideInInspector : Attribute {}
[AttributeUsage(AttributeTargets.Method)] public sealed class ImageEffectOpaque : Attribute {}
[AttributeUsage(AttributeTargets.Method)] public sealed class ImageEffectTransformsToLDR : Attribute {}
[AttributeUsage(AttributeTargets.Class)] public sealed class EditModeMarkerAttribute : Attribute {}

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

namespace OrvexEngine
{
// Where a script class appears in the component menu.
[AttributeUsage(AttributeTargets.Class)]
public sealed class ComponentMenuAttribute : Attribute
{
    public string m_MenuPath;
    public ComponentMenuAttribute(string menuPath) { m_MenuPath = menuPath; }
}
// A method of a script offered as a context-menu command.
[AttributeUsage(AttributeTargets.Method)]
public sealed class ContextCommandAttribute : Attribute
{
    public string m_CommandName;
    public ContextCommandAttribute(string commandName) { m_CommandName = commandName; }
}
}
