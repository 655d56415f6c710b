using System;

namespace OrvexEngine
{
// Marks a script method that other systems may call over the network.
[AttributeUsage(AttributeTargets.Method, AllowMultiple = true)] public sealed class RPC : Attribute {}
}
