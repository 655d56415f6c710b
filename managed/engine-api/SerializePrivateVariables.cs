using System;

namespace OrvexEngine
{
[AttributeUsage(AttributeTargets.Class)] public sealed class SerializePrivateVariables : Attribute {}
}
