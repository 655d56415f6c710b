#include "Runtime/Serialize/LoadProgress.h"

#include <algorithm>

void LoadProgress::Step(float count)
{
    m_Done = std::min(m_Done + count, m_Total);
    if (m_Output == nullptr)
        return;
    *m_Output = m_Total == 0.0F ? 1.0F : m_Scale * m_Done / m_Total;
}
