#pragma once

// What the engine does for LeakSanitizer (with AddressSanitizer), and nothing
// without it.
//
// An AddressSanitizer build runs in one of two modes. By default it checks
// for leaks (ORVEX_LEAK_CHECK) and the pools are bypassed (below). A build
// configured with ORVEX_SANITIZE=address-pools (ORVEX_POISON_POOLS) keeps the
// pools on and has them poison the memory they hold (PoolPoisoning.h), so
// that a fault in a pool's own code, or a use of a block a pool holds, is
// reported; its leak check is off, since a pool's memory would hide leaks
// and give lost blocks an earlier owner's stack.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ADDRESS_SANITIZER 1
#endif

#if ORVEX_ADDRESS_SANITIZER && !ORVEX_POISON_POOLS
#define ORVEX_LEAK_CHECK 1
#endif

#if ORVEX_LEAK_CHECK
extern "C" void __lsan_ignore_object(const void* p);
#endif

// Under the leak checker the engine's caches and pools keep nothing: every
// block comes from the heap and goes back to it on release (the block cache,
// the temporary allocator, MemoryPool, the network transport's pool, the
// physics kit's object pools and spare tree nodes). The
// checker knows only heap blocks: it keeps the stack of the allocation that
// made one and the mark of MarkOwnedByManagedObject on it until it is freed,
// and it reads a block a pool still holds as reachable. A block a pool handed
// out again would carry its first owner's stack and mark, and one lost inside
// a pool's memory would never be reported.
#if ORVEX_LEAK_CHECK
inline constexpr bool kPoolsBypassed = true;
#else
inline constexpr bool kPoolsBypassed = false;
#endif

// Native records whose only owner is a managed object: the pointer lives in
// a field of that object on the managed heap, which the leak checker does not
// scan, and the object's finalizer frees the record. A process that ends
// before the collector finalizes the object keeps the record to the end, as
// the managed heap keeps the object; under LeakSanitizer such a record would
// be reported as leaked although something still owns it. Call on the record
// right after making it; the mark ends when the record is freed.
inline void MarkOwnedByManagedObject(const void* record)
{
#if ORVEX_LEAK_CHECK
    __lsan_ignore_object(record);
#else
    (void)record;
#endif
}
