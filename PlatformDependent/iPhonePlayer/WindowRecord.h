#pragma once

#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

// The application's window: a view that can be the key window and visible,
// with a root view controller (not owned).
class WindowRecord : public ViewRecord
{
public:
    explicit WindowRecord(const Rectf& frame) : ViewRecord(frame) {}

    void MakeKeyAndVisible()
    {
        m_Key = true;
        m_Visible = true;
    }
    bool IsKey() const { return m_Key; }
    bool IsVisible() const { return m_Visible; }
    void* GetRootViewController() const { return m_RootViewController; }
    void SetRootViewController(void* controller) { m_RootViewController = controller; }

private:
    bool m_Key = false;
    bool m_Visible = false;
    void* m_RootViewController = nullptr;
};
