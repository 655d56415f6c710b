/*
 * Gives tests a way to drive the main run loop on their own thread, settings for loopback
 * transfers, and a download whose delegate is fed by hand. A wait alternates 2 ms run loop slices
 * with the web stream update, so posted callbacks and stream work both advance between two checks
 * of the condition.
 */
#include "Tests/iPhoneHttp/HttpTestSupport.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <chrono>

bool PumpMainRunLoopUntil(const std::function<bool()>& done, double timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        GetMainRunLoop().RunInMode(0.002, false);
        UpdateAllWebStreams();
    }
    return true;
}

void PumpMainRunLoopFor(double seconds)
{
    PumpMainRunLoopUntil([] { return false; }, seconds);
}

HttpSettings MakeTestHttpSettings()
{
    HttpSettings settings;
    settings.proxy = std::string();
    settings.loopbackOnly = true;
    settings.caFile = TestCertificates::Get().GetCaFile();
    settings.idleTimeoutSeconds = 5;
    return settings;
}

DelegateDownload::DelegateDownload() : WWW(false, 0), m_Delegate(std::make_shared<ConnectionDelegate>())
{
    m_Delegate->Begin(this, HttpSettings());
}

DelegateDownload::~DelegateDownload()
{
    m_Delegate->Detach();
}

int DelegateDownload::Release()
{
    // The count starts at 0, so the object needs a Retain before its first Release. The local copy
    // keeps the return value usable after the delete.
    const int count = --m_Count;
    if (count < 1)
        delete this;
    return count;
}
