using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace OrvexEngine
{
// The class library's console output, printed by the engine.
public class OrvexLogWriter : TextWriter
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void WriteStringToOrvexLog(string s);

    public static void Install() { Console.SetOut(new OrvexLogWriter()); }

    // TextWriter requires it; what is written leaves as UTF-8.
    public override Encoding Encoding
    {
        get { return Encoding.UTF8; }
    }
    public override void Write(char value) { WriteStringToOrvexLog(value.ToString()); }
    public override void Write(string s) { WriteStringToOrvexLog(s); }
}
}
