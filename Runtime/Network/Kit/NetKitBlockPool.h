#pragma once

// The transport's small blocks (packets, their data, queued commands and
// acknowledgements) made again from those a peer's transport released, so
// that steady traffic through a peer allocates nothing. Every transport block
// carries a header naming the pool it came from (none for a heap block);
// while a Scope is open on a thread, what the transport allocates there comes
// from that scope's pool. A pool is used only under its peer's lock: every
// transport call on the peer's host, which is where its blocks are made and
// released, holds that lock. Its blocks must all be back before it goes (the
// peer destroys its host first). In the build that poisons the pools
// (PoolPoisoning.h) a block's header is poisoned while the block is out, and
// so are a pooled block's bytes past its payload and every kept block.

#include <cstddef>
#include <vector>

class NetKitBlockPool
{
public:
    NetKitBlockPool() = default;
    ~NetKitBlockPool();
    NetKitBlockPool(const NetKitBlockPool&) = delete;
    NetKitBlockPool& operator=(const NetKitBlockPool&) = delete;

    // The pool of this thread's transport allocations while it lives (scopes
    // nest).
    class Scope
    {
    public:
        explicit Scope(NetKitBlockPool& pool);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NetKitBlockPool* m_Previous;
    };

    // Bytes of released blocks kept for reuse.
    size_t GetFreeBytes() const { return m_FreeBytes; }

    // The transport's allocator: payloads of up to kLargestPooledBytes from
    // the pool in scope, anything else (everything under the leak checker,
    // LeakCheck.h) from the engine's heap. Free takes either kind, and null.
    static void* Allocate(size_t size);
    static void Free(void* memory);

    static constexpr size_t kClassBytes = 64;
    static constexpr size_t kClassCount = 8;
    static constexpr size_t kLargestPooledBytes = kClassBytes * kClassCount - 16;
    // Released blocks beyond this many bytes go back to the heap.
    static constexpr size_t kMaximumFreeBytes = size_t(1) << 20;

private:
    struct Block;
    // Released blocks by class, the last released last. Their addresses are
    // kept apart from the blocks, so that taking one reads nothing the
    // releasing thread wrote.
    std::vector<Block*> m_Free[kClassCount];
    size_t m_FreeBytes = 0;
};
