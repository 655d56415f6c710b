// Feeds bytes as the engine assembly of a data folder: read from its file,
// opened from memory with a copy, loaded, then the class-ID table and the
// common classes table are built over it. The loader prints a line per input
// and the runtime its own failures to standard output: long runs close it
// (-close_fd_mask=1), replays keep it to show where the runtime stopped.
//
// Where inputs stop: the runtime reads heap offsets and row numbers out of the
// metadata tables and asserts on each (for example "index <
// meta->heap_strings.size", "idx < t->rows", "image->heap_guid.size >= 16")
// without checking them first, at image open and again when classes are looked
// up; an assertion aborts the process. Bytes that are not an assembly are
// refused early and cleanly, but mutation alone practically never builds one
// the runtime opens, and a mutation that lands in the table stream or a stream
// header of a real assembly ends the process (about 1 single-byte change in 25
// of an engine assembly does). Start from the engine assemblies the build
// copies into AssemblySeeds/: they load and reach the class tables, as do most
// mutations of their heaps, code and padding. Run in fork mode so an abort
// ends one job, not the campaign:
//
//   FuzzAssemblyLoad -fork=1 -ignore_crashes=1 -close_fd_mask=1 -max_len=65536 corpus/ AssemblySeeds/
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
MonoManager* gManager = nullptr;
std::string gDataFolder;
int gInputIndex = 0;

void IgnoreLogEntry(std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

bool SetUp()
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    gDataFolder = MakeTemporaryFolder("fuzz-assembly");
    if (gDataFolder.empty())
        return false;
    // The folder and the inputs written to it go when the run ends normally
    // (a crash keeps them beside its input).
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(gDataFolder, ignored);
        });
    std::filesystem::create_directories(gDataFolder + "/Managed");
    if (!StartScriptingRuntime({gDataFolder + "/Managed"}, gDataFolder + "/Managed"))
        return false;
    SetCurrentDirectory(gDataFolder);
    gManager = static_cast<MonoManager*>(Object::Produce(kClassIDMonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    return gManager != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    if (!ready)
        std::abort();
    // A new file name each time: the runtime keeps what it loaded.
    const std::string name = "Fuzz" + std::to_string(gInputIndex++) + ".dll";
    {
        std::ofstream file(gDataFolder + "/Managed/" + name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    SetLogPreprocessCallback(&IgnoreLogEntry);
    gManager->SetAssemblyNames({name});
    gManager->LoadAssemblies(MonoManager::AssemblyMask{true});
    if (gManager->GetImage(0) != nullptr)
    {
        gManager->RebuildClassIDToScriptClass();
        gManager->AfterAssemblyReload();
    }
    gManager->ResetClassTables();
    std::filesystem::remove(gDataFolder + "/Managed/" + name);
    return 0;
}
