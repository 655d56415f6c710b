using System;

namespace OrvexEngine
{
[AttributeUsage(AttributeTargets.Field)] public sealed class SerializeField : Attribute {}
}
