using System;

namespace OrvexEngine
{
// Marks a field the editor does not show; the field walk ignores it. The file
// name keeps the source order of the full type names.
[AttributeUsage(AttributeTargets.Field)] public sealed class HideInInspector : Attribute {}
}
