#pragma once

// Native records whose only owner is a managed object: the pointer lives in
// a field of that object on the managed heap, which the leak checker does not
// scan, and the object's finalizer frees the record. A process that ends
// before the collector finalizes the object keeps the record to the end, as
// the managed heap keeps the object; under LeakSanitizer such a record would
// be reported as leaked although something still owns it. Call on the record
// right after making it; nothing without LeakSanitizer.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_LEAK_CHECK 1
#endif

#if ORVEX_LEAK_CHECK
extern "C" void __lsan_ignore_object(const void* p);
#endif

inline void MarkOwnedByManagedObject(const void* record)
{
#if ORVEX_LEAK_CHECK
    __lsan_ignore_object(record);
#else
    (void)record;
#endif
}
