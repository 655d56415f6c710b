#include "Runtime/Serialize/LoadProgress.h"

#include <algorithm>
#include <atomic>

void LoadProgress::Step(float count)
{
    m_Done = std::min(m_Done + count, m_Total);
    if (m_Output == nullptr)
        return;
    // The owner reads the figure from the main thread while this thread
    // writes it: publish it atomically.
    const float value = m_Total == 0.0F ? 1.0F : m_Scale * m_Done / m_Total;
    std::atomic_ref<float>(*m_Output).store(value, std::memory_order_relaxed);
}
