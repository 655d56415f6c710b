#pragma once

#include <span>

// Under LeakSanitizer: from here on, every block the managed runtime's own
// code allocates is marked as one the checker does not report, as it is
// made. The runtime keeps much of what it allocates to the end of the
// process, often pointed at only from its managed heap and its compiled code,
// which the checker does not scan. A block is the runtime's when the function
// that called the allocator is in the runtime's library, unless it was made
// inside one of the runtime's calls that hand their result to the caller to
// free (a converted string, a parsed name): such a block is the caller's, and
// so is every block that code outside the runtime allocates itself, wherever
// it was called from (an internal call from a script, a finalizer, a thread
// the runtime started). Called once the runtime's library is loaded;
// further calls do nothing; nothing without LeakSanitizer.
void IgnoreBlocksTheRuntimeKeeps();

// The runtime's calls whose result the caller frees, by name: what is made
// inside one of them is the caller's. Every such call of the engine and its
// tests is listed, and its result goes straight to TakeRuntimeResult (a test
// reads the runtime's headers and the sources for calls that are not).
std::span<const char* const> GetRuntimeCallsHandingOverTheirResult();

// Takes the result of one of those calls (null passes through) as the
// caller's own. Under LeakSanitizer the bytes move into a block allocated
// here, and the runtime's block is freed: the runtime's code keeps no frame
// pointers, so the checker's stack of a block made inside it ends there, and
// the report of a lost result would name none of the engine's code. The
// moved block is freed as the runtime's would be (mono_free, and the call's
// own release functions, free it alike). Nothing without LeakSanitizer.
void* TakeRuntimeBlock(void* result);
template <class T> T* TakeRuntimeResult(T* result)
{
    return static_cast<T*>(TakeRuntimeBlock(result));
}
