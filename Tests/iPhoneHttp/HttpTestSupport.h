#pragma once

#include "PlatformDependent/iPhonePlayer/ConnectionDelegate.h"
#include "Runtime/Misc/WWW.h"
#include "Tests/Support/WaitUntil.h"

#include <functional>
#include <memory>

// Runs the main run loop (and the frame's web stream update) until done()
// holds or timeout seconds of real time passed (by default the test's hang
// guard); answers done().
bool PumpMainRunLoopUntil(const std::function<bool()>& done, double timeout = kTestHangGuardSeconds);
// Runs the main run loop for about seconds of real time.
void PumpMainRunLoopFor(double seconds);

// HTTP settings for tests: no proxy, loopback only, the test CA, a short
// idle timeout.
HttpSettings MakeTestHttpSettings();

// A download over a ConnectionDelegate that no transfer feeds: tests hand the
// delegate's callbacks chunks they choose.
class DelegateDownload : public WWW
{
public:
    DelegateDownload();
    ~DelegateDownload() override;

    int Retain() override { return ++m_Count; }
    int Release() override;
    const UInt8* GetData() override { return m_Delegate->data; }
    const UInt8* GetPartialData() override { return m_Delegate->data; }
    size_t GetSize() override { return size_t(m_Delegate->size); }
    size_t GetPartialSize() override { return size_t(m_Delegate->size); }
    double GetETA() override { return m_Delegate->finished ? 0.0 : m_Delegate->eta; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() override { return m_Delegate->finished; }
    float GetProgress() override { return 0.0F; }
    float GetUploadProgress() override { return 0.0F; }
    const char* GetError() override { return m_Delegate->error; }
    const char* GetUrl() override { return ""; }
    bool HasDownloaded() override { return m_Delegate->finished; }
    bool WaitForWebStream() override { return false; }
    int GetType() override { return kTypePlainDownload; }

    ConnectionDelegate& Delegate() { return *m_Delegate; }

private:
    std::shared_ptr<ConnectionDelegate> m_Delegate;
    int m_Count = 0;
};
