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
// Under AddressSanitizer a cached block is poisoned, so a use after release is
// still reported; poison left in a released block by its owner is no fault.
// The block is also cleared when it is kept: the leak checker reads cached
// blocks (they are live to it), and what a released block still pointed at
// would otherwise count as reachable, hiding a leak. A leak report names the
// stack of the heap allocation that made the block; for a block handed out
// by a cache that is the allocation of an earlier owner, not of the one that
// lost it.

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
    static bool IsCached(size_t n) { return n - 1 < kLargestBlock; }

    // A cached block of at least n bytes (n cached) made on any thread, or
    // null when the calling thread holds none of n's class.
    static void* Take(size_t n);
    // Keeps a heap block that holds at least capacity bytes for the calling
    // thread; false when it is too small or too large to cache or the cache
    // is full or closed, and the caller frees it.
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_THREAD_BLOCK_CACHE_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_THREAD_BLOCK_CACHE_POISONS 1
#endif

#if ORVEX_THREAD_BLOCK_CACHE_POISONS
extern "C" void __asan_poison_memory_region(void const volatile* addr, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
#define ORVEX_CACHE_POISON(p, n) __asan_poison_memory_region((p), (n))
#define ORVEX_CACHE_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
// Unpoisons the block and clears it (see the file's header).
#define ORVEX_CACHE_CLEAR(p, n) (__asan_unpoison_memory_region((p), (n)), (void)__builtin_memset((p), 0, (n)))
#else
#define ORVEX_CACHE_POISON(p, n) ((void)(p), (void)(n))
#define ORVEX_CACHE_UNPOISON(p, n) ((void)(p), (void)(n))
#define ORVEX_CACHE_CLEAR(p, n) ((void)(p), (void)(n))
#endif

inline void* ThreadBlockCache::Take(size_t n)
{
    const int sizeClass = ClassOf(n);
    void* block = t_Lists.heads[sizeClass];
    if (block == nullptr)
        return nullptr;
    // The link sits in the block's first word.
    ORVEX_CACHE_UNPOISON(block, ClassBytes(sizeClass));
    t_Lists.heads[sizeClass] = *static_cast<void**>(block);
    --t_Lists.counts[sizeClass];
    t_Lists.bytes -= ClassBytes(sizeClass);
    return block;
}

inline bool ThreadBlockCache::Give(void* block, size_t capacity)
{
    if (capacity < kGranularity || capacity > kLargestBlock + kGranularity - 1)
        return false;
    if (t_Lists.state != kOpen && !Arm())
        return false;
    const int sizeClass = int(capacity / kGranularity) - 1;
    const size_t classBytes = ClassBytes(sizeClass);
    if (t_Lists.counts[sizeClass] >= kMaxBlocksPerClass || t_Lists.bytes + classBytes > kMaxBytes)
        return false;
    // The block's last owner may have left parts of it poisoned (clang
    // poisons the array cookie of new[]): the block is cleared all the same,
    // and the link goes in its first word.
    ORVEX_CACHE_CLEAR(block, classBytes);
    *static_cast<void**>(block) = t_Lists.heads[sizeClass];
    ORVEX_CACHE_POISON(block, classBytes);
    t_Lists.heads[sizeClass] = block;
    ++t_Lists.counts[sizeClass];
    t_Lists.bytes += classBytes;
    return true;
}
