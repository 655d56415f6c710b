using System;

namespace OrvexEngine
{
// A preference that could not be stored.
public sealed class PreferencesException : Exception
{
    public PreferencesException(string error) : base(error) {}
}
}
