#include "Runtime/Mono/RuntimeOwnedBlocks.h"

#include "Runtime/Allocator/LeakCheck.h"

#include <iterator>

namespace
{
// The runtime's calls whose result the caller frees (see the header).
const char* const kHandingOverCalls[] = {
    "mono_string_to_utf8",          "mono_string_to_utf8_checked",  "mono_assembly_name_new",
    "mono_type_get_name",           "mono_method_desc_new",         "mono_custom_attrs_from_method",
    "mono_custom_attrs_from_class", "mono_custom_attrs_from_field",
};
} // namespace

std::span<const char* const> GetRuntimeCallsHandingOverTheirResult()
{
    return kHandingOverCalls;
}

#if ORVEX_LEAK_CHECK
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

extern "C" size_t __asan_get_alloc_stack(void* addr, void** trace, size_t size, int* thread_id);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace
{
const char kRuntimeLibrary[] = "libmonosgen-2.0.so";

// Beyond this many frames a walk stops and the block stays the runtime's.
constexpr int kMostFramesWalked = 256;

struct CodeRange
{
    uintptr_t begin = 0;
    uintptr_t end = 0;

    bool Contains(uintptr_t address) const { return address >= begin && address < end; }
};

CodeRange gRuntimeCode;
CodeRange gHandingOverCalls[std::size(kHandingOverCalls)];
// Set while a block is classified: an allocation made meanwhile (by the
// unwinder) is not classified.
thread_local bool t_Classifying = false;

struct FoundLibrary
{
    std::string path;
};

// The span of the runtime library's executable segments.
int FindRuntimeLibrary(dl_phdr_info* info, size_t, void* argument)
{
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, kRuntimeLibrary) == nullptr)
        return 0;
    for (int index = 0; index < info->dlpi_phnum; ++index)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[index];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const uintptr_t end = begin + segment.p_memsz;
        if (gRuntimeCode.begin == 0 || begin < gRuntimeCode.begin)
            gRuntimeCode.begin = begin;
        if (end > gRuntimeCode.end)
            gRuntimeCode.end = end;
    }
    static_cast<FoundLibrary*>(argument)->path = info->dlpi_name;
    return 1;
}

// The code of an exported function of the library, from its symbol's size.
CodeRange FunctionCode(void* library, const char* name)
{
    void* function = dlsym(library, name);
    Dl_info info;
    const ElfW(Sym)* symbol = nullptr;
    if (function == nullptr ||
        dladdr1(function, &info, reinterpret_cast<void**>(const_cast<ElfW(Sym)**>(&symbol)), RTLD_DL_SYMENT) == 0 ||
        symbol == nullptr)
        return {};
    const uintptr_t begin = reinterpret_cast<uintptr_t>(function);
    return {begin, begin + symbol->st_size};
}

// The call instruction of a frame: its return address less one, except in a
// frame interrupted by a signal.
uintptr_t CallAddress(_Unwind_Context* context)
{
    int beforeInstruction = 0;
    const uintptr_t address = _Unwind_GetIPInfo(context, &beforeInstruction);
    return beforeInstruction != 0 || address == 0 ? address : address - 1;
}

struct RuntimeFrames
{
    // The call of the runtime's frame nearest to the code that called into
    // the runtime (0 before the walk reaches the runtime).
    uintptr_t outermost = 0;
    int walked = 0;
};

// Walks out from the allocation through the runtime's frames and stops at
// the first frame outside them: managed code, the engine, or the start of a
// thread. The frames before the runtime's are this file's and the
// sanitizer's.
_Unwind_Reason_Code VisitFrame(_Unwind_Context* context, void* argument)
{
    RuntimeFrames& frames = *static_cast<RuntimeFrames*>(argument);
    if (++frames.walked > kMostFramesWalked)
        return _URC_END_OF_STACK;
    const uintptr_t address = CallAddress(context);
    if (gRuntimeCode.Contains(address))
    {
        frames.outermost = address;
        return _URC_NO_REASON;
    }
    return frames.outermost == 0 ? _URC_NO_REASON : _URC_END_OF_STACK;
}

bool MadeForTheCaller(uintptr_t outermostRuntimeCall)
{
    for (const CodeRange& call : gHandingOverCalls)
    {
        if (call.Contains(outermostRuntimeCall))
            return true;
    }
    return false;
}

void OnAllocation(const volatile void* block, size_t)
{
    if (t_Classifying)
        return;
    // The allocation's stack as the checker keeps it: the allocator, then the
    // return address into the function that called it.
    void* trace[2];
    int thread = 0;
    void* address = const_cast<void*>(block);
    if (__asan_get_alloc_stack(address, trace, std::size(trace), &thread) < std::size(trace) ||
        !gRuntimeCode.Contains(reinterpret_cast<uintptr_t>(trace[1]) - 1))
        return;
    // The checker's own stacks stop in the runtime, whose code keeps no frame
    // pointers: the walk reads the unwinding tables instead.
    t_Classifying = true;
    RuntimeFrames frames;
    _Unwind_Backtrace(&VisitFrame, &frames);
    t_Classifying = false;
    if (!MadeForTheCaller(frames.outermost))
        __lsan_ignore_object(address);
}

void OnRelease(const volatile void*)
{
}

void Install()
{
    FoundLibrary found;
    dl_iterate_phdr(&FindRuntimeLibrary, &found);
    if (gRuntimeCode.end == 0)
        return;
    if (void* library = dlopen(found.path.c_str(), RTLD_LAZY | RTLD_NOLOAD))
    {
        for (size_t index = 0; index < std::size(kHandingOverCalls); ++index)
            gHandingOverCalls[index] = FunctionCode(library, kHandingOverCalls[index]);
        dlclose(library);
    }
    __sanitizer_install_malloc_and_free_hooks(&OnAllocation, &OnRelease);
}
} // namespace

void IgnoreBlocksTheRuntimeKeeps()
{
    static std::once_flag once;
    std::call_once(once, &Install);
}

// Not inlined: the stack of the moved block starts in the caller of this
// function.
__attribute__((noinline)) void* TakeRuntimeBlock(void* result)
{
    // Only the start of a heap block moves: a result in memory the runtime
    // keeps in a pool of its own is not the caller's to free.
    if (result == nullptr || __sanitizer_get_ownership(result) == 0)
        return result;
    const size_t size = __sanitizer_get_allocated_size(result);
    void* moved = std::malloc(size != 0 ? size : 1);
    if (moved == nullptr)
        return result;
    std::memcpy(moved, result, size);
    std::free(result);
    return moved;
}
#else
void IgnoreBlocksTheRuntimeKeeps()
{
}

void* TakeRuntimeBlock(void* result)
{
    return result;
}
#endif
