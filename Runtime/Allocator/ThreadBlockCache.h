#pragma once

// A per-thread cache of small platform-heap blocks in front of malloc and
// free, shared by the low-level allocator (under the default allocators) and
// the new/delete allocator. A block released on a thread goes onto that
// thread's list of its size class and is handed out again by the next request
// of that class on the same thread, without entering the heap: no lock, no
// atomic operation, a push or a pop of a singly linked list.
//
// A block is kept in the class of the bytes it is known to hold, rounded down
// to a multiple of 16, and handed out for requests rounded up to one, so any
// block of a class serves any request of it. Blocks made for the cache are
// made with the full size of their class (BlockBytes). A block may be released
// on another thread than the one that made it: it joins the releasing thread's
// lists, and the heap takes it back whenever a cache lets it go.
//
// Bounds: at most kMaxBlocksPerClass blocks in a class and kMaxBytes bytes in
// all; a release beyond them goes to the heap. When a thread ends, its cache
// gives every block back to the heap and refuses blocks from then on (releases
// that run later in the thread's exit go straight to the heap). The thread
// that ends the process (the main thread, as a rule, which has no thread end)
// does the same when exit runs its handlers: a leak checker that looks at the
// heap after them sees every block the engine released as free.
//
// Under the leak checker the cache keeps nothing (kPoolsBypassed): every
// block goes to the heap on release and comes from it on request, so that a
// leak report names the allocation that made the lost block and a record's
// mark for the checker ends with its release (LeakCheck.h). In the build
// that poisons the pools (PoolPoisoning.h) a kept block is poisoned whole,
// link included, until it is handed out again; a block may come in with
// poison its last owner left, and goes out with none.

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/PoolPoisoning.h"

#include <cstddef>
#include <cstdint>

class ThreadBlockCache
{
public:
    static constexpr size_t kGranularity = 16;
    // Requests up to this many bytes are cached.
    static constexpr size_t kLargestBlock = 1024;
    static constexpr int kClassCount = int(kLargestBlock / kGranularity);
    static constexpr int kMaxBlocksPerClass = 128;
    static constexpr size_t kMaxBytes = 256 * 1024;

    // Bytes the heap is asked for to make a block of n bytes: n rounded up to
    // its class when n is cached, n otherwise.
    static size_t BlockBytes(size_t n) { return IsCached(n) ? RoundUp(n) : n; }
    static bool IsCached(size_t n) { return !kPoolsBypassed && n - 1 < kLargestBlock; }

    // A cached block of at least n bytes (n cached) made on any thread, or
    // null when the calling thread holds none of n's class (always under the
    // leak checker).
    static void* Take(size_t n);
    // Keeps a heap block that holds at least capacity bytes for the calling
    // thread; false when it is too small or too large to cache, the cache is
    // full or closed, or the leak checker runs, and the caller frees it.
    static bool Give(void* block, size_t capacity);

    // The calling thread's cached blocks and their bytes.
    static int GetCachedBlockCount();
    static size_t GetCachedBytes();
    // Gives the calling thread's blocks back to the heap (the cache stays
    // open).
    static void Flush();

private:
    enum State : uint8_t
    {
        // Nothing cached yet; the thread's exit hook is not set.
        kUnarmed = 0,
        kOpen = 1,
        // The thread is ending: nothing more is kept.
        kClosed = 2,
    };

    static size_t RoundUp(size_t n) { return (n + kGranularity - 1) & ~(kGranularity - 1); }
    static int ClassOf(size_t n) { return int((n - 1) / kGranularity); }
    static size_t ClassBytes(int sizeClass) { return size_t(sizeClass + 1) * kGranularity; }

    // Sets the thread's exit hook on the first Give (and, once per process,
    // the process's); false when the cache is closed or the thread's hook
    // cannot be set.
    static bool Arm();
    static void OnThreadExit(void*);
    // Gives the calling thread's blocks back and keeps none from then on; the
    // process's exit hook.
    static void Close();
    // Ends the process with a line that names the fault: a kept block that
    // holds fewer bytes than its class (seen in the build that poisons the
    // pools, where the heap tells a block's size).
    [[noreturn]] static void ReportBlockTooSmall(size_t heldBytes, int sizeClass);

    // Constant-initialised and trivially destructible, so a thread reaches it
    // with no initialisation check.
    struct Lists
    {
        void* heads[kClassCount];
        uint16_t counts[kClassCount];
        size_t bytes;
        State state;
    };
    static constinit thread_local Lists t_Lists;
};

inline void* ThreadBlockCache::Take(size_t n)
{
    if (kPoolsBypassed)
        return nullptr;
    const int sizeClass = ClassOf(n);
    void* block = t_Lists.heads[sizeClass];
    if (block == nullptr)
        return nullptr;
    // A block too small for its class would otherwise show only as its next
    // owner's overrun.
    const size_t heldBytes = HeapBlockBytes(block);
    if (kPoolsPoisoned && heldBytes < ClassBytes(sizeClass))
        ReportBlockTooSmall(heldBytes, sizeClass);
    UnpoisonPoolBytes(block, heldBytes);
    // The link sits in the block's first word.
    t_Lists.heads[sizeClass] = *static_cast<void**>(block);
    --t_Lists.counts[sizeClass];
    t_Lists.bytes -= ClassBytes(sizeClass);
    return block;
}

inline bool ThreadBlockCache::Give(void* block, size_t capacity)
{
    if (kPoolsBypassed || capacity < kGranularity || capacity > kLargestBlock + kGranularity - 1)
        return false;
    if (t_Lists.state != kOpen && !Arm())
        return false;
    const int sizeClass = int(capacity / kGranularity) - 1;
    const size_t classBytes = ClassBytes(sizeClass);
    if (t_Lists.counts[sizeClass] >= kMaxBlocksPerClass || t_Lists.bytes + classBytes > kMaxBytes)
        return false;
    const size_t heldBytes = HeapBlockBytes(block);
    UnpoisonPoolBytes(block, heldBytes);
    // The link goes in the block's first word.
    *static_cast<void**>(block) = t_Lists.heads[sizeClass];
    PoisonPoolBytes(block, heldBytes);
    t_Lists.heads[sizeClass] = block;
    ++t_Lists.counts[sizeClass];
    t_Lists.bytes += classBytes;
    return true;
}
