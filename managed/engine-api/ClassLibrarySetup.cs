namespace OrvexEngine
{
// What the engine sets up in the class library once the engine assembly is
// loaded.
internal static class ClassLibrarySetup
{
    public static void Run() { OrvexLogWriter.Install(); }
}
}
