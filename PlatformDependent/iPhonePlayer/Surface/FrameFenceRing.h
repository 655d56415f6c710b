#pragma once

#include <array>
#include <cstddef>
#include <memory>

// Bounds the frames a context has on their way through the driver, as a swap
// chain of three does, without stalling on the frame just before: each ended
// frame gets a fence, and ending frame N waits for the fence of frame N - 2,
// which the driver has almost always passed by then. At most three flushed
// frames are in the driver while a frame ends, two once it has ended.
class FrameFenceRing
{
public:
    // The fence operations of one context. A fence is an opaque handle.
    class Fences
    {
    public:
        virtual ~Fences() = default;
        // A fence after every command submitted so far; null when none can be made.
        virtual void* Create() = 0;
        // Blocks until the fence has signalled.
        virtual void Wait(void* fence) = 0;
        virtual void Destroy(void* fence) = 0;
        // Blocks until every command submitted so far is done.
        virtual void Finish() = 0;
    };

    // The number of fences held: ending a frame waits for the one made this
    // many frames before it.
    static constexpr size_t kDepth = 2;

    explicit FrameFenceRing(std::unique_ptr<Fences> fences);
    // Destroys the fences held without waiting for them.
    ~FrameFenceRing();
    FrameFenceRing(const FrameFenceRing&) = delete;
    FrameFenceRing& operator=(const FrameFenceRing&) = delete;

    // Ends a frame whose commands have been flushed: makes its fence, then
    // waits for and destroys the oldest fence once kDepth are held. When no
    // fence can be made, finishes every frame instead and lets the fences
    // held go (all signalled by then), so nothing is left to wait for.
    void EndFrame();
    // Destroys every fence held without waiting (the context is going away).
    void Release();

private:
    std::unique_ptr<Fences> m_Fences;
    // Slot m_Oldest holds the oldest fence; null slots hold none.
    std::array<void*, kDepth> m_Held{};
    size_t m_Oldest = 0;
};
