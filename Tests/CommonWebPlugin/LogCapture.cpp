#include "Tests/CommonWebPlugin/LogCapture.h"

#include <algorithm>

namespace
{
LogCapture* gCapture = nullptr;
}

LogCapture::LogCapture() : m_Previous(GetLogCallback())
{
    gCapture = this;
    SetLogCallback(&LogCapture::Callback, true);
}

LogCapture::~LogCapture()
{
    SetLogCallback(m_Previous, false);
    gCapture = nullptr;
}

void LogCapture::Callback(const char* message, const char* /*strippedStackTrace*/, LogType /*type*/)
{
    if (gCapture == nullptr)
        return;
    MutexAutoLock lock(gCapture->m_Mutex);
    gCapture->m_Messages.push_back(message);
}

std::vector<std::string> LogCapture::GetMessages() const
{
    MutexAutoLock lock(m_Mutex);
    return m_Messages;
}

bool LogCapture::Contains(const std::string& message) const
{
    MutexAutoLock lock(m_Mutex);
    return std::find(m_Messages.begin(), m_Messages.end(), message) != m_Messages.end();
}
