#include "Runtime/Mono/ScriptingRuntime.h"

#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScriptingHost.h"
#include "Runtime/Mono/NativeSendMessageQueue.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <cstdlib>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

namespace
{
const char kRootDomainName[] = "Orvex Root Domain";
// The only profile the installed runtime has.
const char kRuntimeVersion[] = "v4.0.30319";
// An exception that ends a managed thread of its own must not end the
// process. The runtime has no call for this policy; its configuration does.
const char kLegacyUnhandledExceptionPolicy[] =
    "<configuration><legacyUnhandledExceptionPolicy enabled=\"true\"/></configuration>";

MonoDomain* gRootDomain = nullptr;
bool gStarted = false;
bool gDirectCallsEnabled = false;
std::vector<std::string> gPlatformAssemblyFolders;
RegisterScriptBindingsFunction gRegisterScriptBindings = nullptr;
MonoScriptingHost* gHost = nullptr;

void CollectManagedGarbage()
{
    mono_gc_collect(mono_gc_max_generation());
}

void* GetCurrentScriptingDomain()
{
    return mono_domain_get();
}

void AttachThreadToScriptingDomain(void* domain)
{
    AttachToScriptingDomain(static_cast<MonoDomain*>(domain != nullptr ? domain : gRootDomain));
}

void DetachThreadFromScriptingRuntime()
{
    DetachFromScriptingDomain();
}

void FillScriptingSeams()
{
    EngineSeams& engineSeams = GetEngineSeams();
    engineSeams.collectManagedGarbage = &CollectManagedGarbage;
    engineSeams.getCurrentScriptingDomain = &GetCurrentScriptingDomain;
    engineSeams.attachThreadToScriptingDomain = &AttachThreadToScriptingDomain;
    engineSeams.detachThreadFromScriptingRuntime = &DetachThreadFromScriptingRuntime;
    GetPlayerLoopSeams().shutdownScriptingRuntime = &CleanupScriptingRuntime;
    GetPlayerLoopSeams().processNativeSendMessageQueue = [] { GetNativeSendMessageQueue().Process(); };
}

void ClearScriptingSeams()
{
    EngineSeams& engineSeams = GetEngineSeams();
    engineSeams.collectManagedGarbage = nullptr;
    engineSeams.getCurrentScriptingDomain = nullptr;
    engineSeams.attachThreadToScriptingDomain = nullptr;
    engineSeams.detachThreadFromScriptingRuntime = nullptr;
    GetPlayerLoopSeams().shutdownScriptingRuntime = nullptr;
    GetPlayerLoopSeams().processNativeSendMessageQueue = nullptr;
}
} // namespace

bool StartScriptingRuntime(const std::vector<std::string>& searchPaths, const std::string& configurationFolder)
{
    if (gStarted || gRootDomain != nullptr)
        return false;
    IgnoreBlocksTheRuntimeKeeps();

    // A folder that does not exist is left out of the runtime's path: the
    // runtime would print a warning of its own for it.
    std::string joined;
    for (size_t index = 0; index < searchPaths.size(); ++index)
    {
        PrintConsole("Mono path[%d] = '%s'\n", int(index), searchPaths[index].c_str());
        if (!IsDirectoryCreated(searchPaths[index]))
            continue;
        if (!joined.empty())
            joined += ':';
        joined += searchPaths[index];
    }
    // The core library and the runtime's own configuration (its native
    // library map, which the class library's helpers need) come from the
    // installed runtime: the search paths only extend where assemblies are
    // found, and the configuration folder is kept for the domain.
    (void)configurationFolder;
    if (!joined.empty())
        mono_set_assemblies_path(joined.c_str());
    gPlatformAssemblyFolders = searchPaths;

    // Threads attached to the runtime spend most of their time blocked in
    // engine code (the loading thread waits for its integration while the
    // main thread collects): the runtime's default hybrid suspension waits
    // forever for such a thread, preemptive suspension stops it wherever it
    // is. An explicit setting in the environment is kept.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);

    // The default optimisations without float32: float arithmetic keeps
    // double intermediates and rounds at each store.
    char optimizations[] = "-O=-float32";
    char* options[] = {optimizations};
    mono_jit_parse_options(1, options);
    // Symbol files read beside the assemblies give stack traces their files
    // and lines.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_config_parse(nullptr);
    mono_config_parse_memory(kLegacyUnhandledExceptionPolicy);
    // Script methods keep their frames, also under their direct-call entries.
    InstallScriptInliningFilter();

    gRootDomain = mono_jit_init_version(kRootDomainName, kRuntimeVersion);
    if (gRootDomain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());
    gStarted = true;

    gHost = new MonoScriptingHost();
    SetScriptingHost(gHost);
    FillScriptingSeams();
    if (gRegisterScriptBindings != nullptr)
        gRegisterScriptBindings();
    return true;
}

void CleanupScriptingRuntime()
{
    if (!gStarted)
        return;
    SetLogPreprocessCallback(nullptr);
    ClearScriptingSeams();
    if (GetScriptingHost() == gHost)
        SetScriptingHost(nullptr);
    delete gHost;
    gHost = nullptr;
    // The runtime's clean-up marks the runtime and its threads as shutting
    // down, ends its thread pool and stops the other managed threads.
    mono_jit_cleanup(gRootDomain);
    gRootDomain = nullptr;
    gStarted = false;
    // The finalizer thread has stopped: coroutine records its last runs handed
    // over are freed here, as no frame will empty the queue any more.
    DropQueuedCoroutines();
}

bool IsScriptingRuntimeStarted()
{
    return gStarted;
}

MonoDomain* GetScriptingRootDomain()
{
    return gRootDomain;
}

bool IsPlatformAssembly(const char* assemblyPath)
{
    const std::string path = assemblyPath != nullptr ? assemblyPath : "";
    const std::string folder = PathParentDirectory(path);
    for (const std::string& platformFolder : gPlatformAssemblyFolders)
    {
        if (folder == platformFolder)
        {
            PrintConsole("Platform assembly: %s (this message is harmless)\n", path.c_str());
            return true;
        }
    }
    PrintConsole("Non platform assembly: %s (this message is harmless)\n", path.c_str());
    return false;
}

const std::vector<std::string>& GetPlatformAssemblyFolders()
{
    return gPlatformAssemblyFolders;
}

void SetRegisterScriptBindingsFunction(RegisterScriptBindingsFunction function)
{
    gRegisterScriptBindings = function;
}

void SetScriptingDirectCallsEnabled(bool enabled)
{
    gDirectCallsEnabled = enabled;
}

bool GetScriptingDirectCallsEnabled()
{
    return gDirectCallsEnabled;
}
