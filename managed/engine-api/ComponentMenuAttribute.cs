using System;

namespace OrvexEngine
{
// Where a script class appears in the component menu.
[AttributeUsage(AttributeTargets.Class)]
public sealed class ComponentMenuAttribute : Attribute
{
    public string m_MenuPath;
    public ComponentMenuAttribute(string menuPath) { m_MenuPath = menuPath; }
}
}
