using System;

namespace OrvexEngine
{
// A method of a script offered as a context-menu command.
[AttributeUsage(AttributeTargets.Method)]
public sealed class ContextCommandAttribute : Attribute
{
    public string m_CommandName;
    public ContextCommandAttribute(string commandName) { m_CommandName = commandName; }
}
}
