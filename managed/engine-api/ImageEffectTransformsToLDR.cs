using System;

namespace OrvexEngine
{
[AttributeUsage(AttributeTargets.Method)] public sealed class ImageEffectTransformsToLDR : Attribute {}
}
