using System;

namespace OrvexEngine
{
// Thrown to leave a GUI pass early (GUIUtility.AbortGUIPass); the pass's end
// by exception recognises it and closes the pass as if it had finished.
public sealed class GUIExitException : Exception
{
    public GUIExitException() { HResult = unchecked((int)0x80131500); }
}
}
