#include "PlatformDependent/iPhonePlayer/Surface/FrameFenceRing.h"

#include <utility>

FrameFenceRing::FrameFenceRing(std::unique_ptr<Fences> fences) : m_Fences(std::move(fences))
{
}

FrameFenceRing::~FrameFenceRing()
{
    Release();
}

void FrameFenceRing::EndFrame()
{
    // The new fence first: making it hands this frame to the driver, which
    // works on it while the older one is waited for.
    void* fence = m_Fences->Create();
    if (fence == nullptr)
    {
        m_Fences->Finish();
        Release();
        return;
    }
    void*& oldest = m_Held[m_Oldest];
    if (oldest != nullptr)
    {
        m_Fences->Wait(oldest);
        m_Fences->Destroy(oldest);
    }
    oldest = fence;
    m_Oldest = (m_Oldest + 1) % kDepth;
}

void FrameFenceRing::Release()
{
    for (size_t step = 0; step < kDepth; ++step)
    {
        void*& held = m_Held[(m_Oldest + step) % kDepth];
        if (held != nullptr)
            m_Fences->Destroy(held);
        held = nullptr;
    }
    m_Oldest = 0;
}
